// OpenGL for the drawing code: the system's GL headers and the extension
// entry points that gfx_init_caps fetches. Only graphics and drawing files
// include this; gfx/gfx.h stays free of GL.
#pragma once
#include "gfx/gfx.h"

#include <GL/gl.h>
#include <GL/glext.h>

// Every entry point as X(name, pointer type), in five sets. Only the ones the
// game calls need their extension; the rest are kept for completeness.
#define GL_ENTRY_MULTITEXTURE(X)                                                                               \
    X(glActiveTextureARB, PFNGLACTIVETEXTUREARBPROC)                                                           \
    X(glClientActiveTextureARB, PFNGLCLIENTACTIVETEXTUREARBPROC)                                               \
    X(glMultiTexCoord1dARB, PFNGLMULTITEXCOORD1DARBPROC)                                                       \
    X(glMultiTexCoord1dvARB, PFNGLMULTITEXCOORD1DVARBPROC)                                                     \
    X(glMultiTexCoord1fARB, PFNGLMULTITEXCOORD1FARBPROC)                                                       \
    X(glMultiTexCoord1fvARB, PFNGLMULTITEXCOORD1FVARBPROC)                                                     \
    X(glMultiTexCoord1iARB, PFNGLMULTITEXCOORD1IARBPROC)                                                       \
    X(glMultiTexCoord1ivARB, PFNGLMULTITEXCOORD1IVARBPROC)                                                     \
    X(glMultiTexCoord1sARB, PFNGLMULTITEXCOORD1SARBPROC)                                                       \
    X(glMultiTexCoord1svARB, PFNGLMULTITEXCOORD1SVARBPROC)                                                     \
    X(glMultiTexCoord2dARB, PFNGLMULTITEXCOORD2DARBPROC)                                                       \
    X(glMultiTexCoord2dvARB, PFNGLMULTITEXCOORD2DVARBPROC)                                                     \
    X(glMultiTexCoord2fARB, PFNGLMULTITEXCOORD2FARBPROC)                                                       \
    X(glMultiTexCoord2fvARB, PFNGLMULTITEXCOORD2FVARBPROC)                                                     \
    X(glMultiTexCoord2iARB, PFNGLMULTITEXCOORD2IARBPROC)                                                       \
    X(glMultiTexCoord2ivARB, PFNGLMULTITEXCOORD2IVARBPROC)                                                     \
    X(glMultiTexCoord2sARB, PFNGLMULTITEXCOORD2SARBPROC)                                                       \
    X(glMultiTexCoord2svARB, PFNGLMULTITEXCOORD2SVARBPROC)                                                     \
    X(glMultiTexCoord3dARB, PFNGLMULTITEXCOORD3DARBPROC)                                                       \
    X(glMultiTexCoord3dvARB, PFNGLMULTITEXCOORD3DVARBPROC)                                                     \
    X(glMultiTexCoord3fARB, PFNGLMULTITEXCOORD3FARBPROC)                                                       \
    X(glMultiTexCoord3fvARB, PFNGLMULTITEXCOORD3FVARBPROC)                                                     \
    X(glMultiTexCoord3iARB, PFNGLMULTITEXCOORD3IARBPROC)                                                       \
    X(glMultiTexCoord3ivARB, PFNGLMULTITEXCOORD3IVARBPROC)                                                     \
    X(glMultiTexCoord3sARB, PFNGLMULTITEXCOORD3SARBPROC)                                                       \
    X(glMultiTexCoord3svARB, PFNGLMULTITEXCOORD3SVARBPROC)                                                     \
    X(glMultiTexCoord4dARB, PFNGLMULTITEXCOORD4DARBPROC)                                                       \
    X(glMultiTexCoord4dvARB, PFNGLMULTITEXCOORD4DVARBPROC)                                                     \
    X(glMultiTexCoord4fARB, PFNGLMULTITEXCOORD4FARBPROC)                                                       \
    X(glMultiTexCoord4fvARB, PFNGLMULTITEXCOORD4FVARBPROC)                                                     \
    X(glMultiTexCoord4iARB, PFNGLMULTITEXCOORD4IARBPROC)                                                       \
    X(glMultiTexCoord4ivARB, PFNGLMULTITEXCOORD4IVARBPROC)                                                     \
    X(glMultiTexCoord4sARB, PFNGLMULTITEXCOORD4SARBPROC)                                                       \
    X(glMultiTexCoord4svARB, PFNGLMULTITEXCOORD4SVARBPROC)

// These are the calls of GL_EXT_framebuffer_object, so has_fbo is the flag to check before using
// any of them. That includes glGenerateMipmapEXT: it belongs to this extension, while
// has_generate_mipmap stands for GL_SGIS_generate_mipmap, which works through a texture parameter
// and adds no function. Each line but the last must end in a backslash. A line comment put inside
// the list would swallow the rest of it, since lines are joined before comments are removed.
#define GL_ENTRY_FRAMEBUFFER(X)                                                                                \
    X(glIsRenderbufferEXT, PFNGLISRENDERBUFFEREXTPROC)                                                         \
    X(glBindRenderbufferEXT, PFNGLBINDRENDERBUFFEREXTPROC)                                                     \
    X(glDeleteRenderbuffersEXT, PFNGLDELETERENDERBUFFERSEXTPROC)                                               \
    X(glGenRenderbuffersEXT, PFNGLGENRENDERBUFFERSEXTPROC)                                                     \
    X(glRenderbufferStorageEXT, PFNGLRENDERBUFFERSTORAGEEXTPROC)                                               \
    X(glGetRenderbufferParameterivEXT, PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC)                                 \
    X(glIsFramebufferEXT, PFNGLISFRAMEBUFFEREXTPROC)                                                           \
    X(glBindFramebufferEXT, PFNGLBINDFRAMEBUFFEREXTPROC)                                                       \
    X(glDeleteFramebuffersEXT, PFNGLDELETEFRAMEBUFFERSEXTPROC)                                                 \
    X(glGenFramebuffersEXT, PFNGLGENFRAMEBUFFERSEXTPROC)                                                       \
    X(glCheckFramebufferStatusEXT, PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC)                                         \
    X(glFramebufferTexture1DEXT, PFNGLFRAMEBUFFERTEXTURE1DEXTPROC)                                             \
    X(glFramebufferTexture2DEXT, PFNGLFRAMEBUFFERTEXTURE2DEXTPROC)                                             \
    X(glFramebufferTexture3DEXT, PFNGLFRAMEBUFFERTEXTURE3DEXTPROC)                                             \
    X(glFramebufferRenderbufferEXT, PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC)                                       \
    X(glGetFramebufferAttachmentParameterivEXT, PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC)               \
    X(glGenerateMipmapEXT, PFNGLGENERATEMIPMAPEXTPROC)

// Shader and program objects share one handle type here, so a single glDeleteObjectARB,
// glGetObjectParameterivARB and glGetInfoLogARB serve both. The uniform setters act on the program
// in use, so glUseProgramObjectARB must come before them, and locations can be asked for only
// after a successful link. A location of -1, given for a name the linked program does not use,
// makes a setter do nothing instead of raising an error. This set has no flag of its own in
// GlCaps: the vertex and fragment shader extensions both build on it.
#define GL_ENTRY_SHADER_OBJECTS(X)                                                                             \
    X(glDeleteObjectARB, PFNGLDELETEOBJECTARBPROC)                                                             \
    X(glGetHandleARB, PFNGLGETHANDLEARBPROC)                                                                   \
    X(glDetachObjectARB, PFNGLDETACHOBJECTARBPROC)                                                             \
    X(glCreateShaderObjectARB, PFNGLCREATESHADEROBJECTARBPROC)                                                 \
    X(glShaderSourceARB, PFNGLSHADERSOURCEARBPROC)                                                             \
    X(glCompileShaderARB, PFNGLCOMPILESHADERARBPROC)                                                           \
    X(glCreateProgramObjectARB, PFNGLCREATEPROGRAMOBJECTARBPROC)                                               \
    X(glAttachObjectARB, PFNGLATTACHOBJECTARBPROC)                                                             \
    X(glLinkProgramARB, PFNGLLINKPROGRAMARBPROC)                                                               \
    X(glUseProgramObjectARB, PFNGLUSEPROGRAMOBJECTARBPROC)                                                     \
    X(glValidateProgramARB, PFNGLVALIDATEPROGRAMARBPROC)                                                       \
    X(glUniform1fARB, PFNGLUNIFORM1FARBPROC)                                                                   \
    X(glUniform2fARB, PFNGLUNIFORM2FARBPROC)                                                                   \
    X(glUniform3fARB, PFNGLUNIFORM3FARBPROC)                                                                   \
    X(glUniform4fARB, PFNGLUNIFORM4FARBPROC)                                                                   \
    X(glUniform1iARB, PFNGLUNIFORM1IARBPROC)                                                                   \
    X(glUniform2iARB, PFNGLUNIFORM2IARBPROC)                                                                   \
    X(glUniform3iARB, PFNGLUNIFORM3IARBPROC)                                                                   \
    X(glUniform4iARB, PFNGLUNIFORM4IARBPROC)                                                                   \
    X(glUniform1fvARB, PFNGLUNIFORM1FVARBPROC)                                                                 \
    X(glUniform2fvARB, PFNGLUNIFORM2FVARBPROC)                                                                 \
    X(glUniform3fvARB, PFNGLUNIFORM3FVARBPROC)                                                                 \
    X(glUniform4fvARB, PFNGLUNIFORM4FVARBPROC)                                                                 \
    X(glUniform1ivARB, PFNGLUNIFORM1IVARBPROC)                                                                 \
    X(glUniform2ivARB, PFNGLUNIFORM2IVARBPROC)                                                                 \
    X(glUniform3ivARB, PFNGLUNIFORM3IVARBPROC)                                                                 \
    X(glUniform4ivARB, PFNGLUNIFORM4IVARBPROC)                                                                 \
    X(glUniformMatrix2fvARB, PFNGLUNIFORMMATRIX2FVARBPROC)                                                     \
    X(glUniformMatrix3fvARB, PFNGLUNIFORMMATRIX3FVARBPROC)                                                     \
    X(glUniformMatrix4fvARB, PFNGLUNIFORMMATRIX4FVARBPROC)                                                     \
    X(glGetObjectParameterfvARB, PFNGLGETOBJECTPARAMETERFVARBPROC)                                             \
    X(glGetObjectParameterivARB, PFNGLGETOBJECTPARAMETERIVARBPROC)                                             \
    X(glGetInfoLogARB, PFNGLGETINFOLOGARBPROC)                                                                 \
    X(glGetAttachedObjectsARB, PFNGLGETATTACHEDOBJECTSARBPROC)                                                 \
    X(glGetUniformLocationARB, PFNGLGETUNIFORMLOCATIONARBPROC)                                                 \
    X(glGetActiveUniformARB, PFNGLGETACTIVEUNIFORMARBPROC)                                                     \
    X(glGetUniformfvARB, PFNGLGETUNIFORMFVARBPROC)                                                             \
    X(glGetUniformivARB, PFNGLGETUNIFORMIVARBPROC)                                                             \
    X(glGetShaderSourceARB, PFNGLGETSHADERSOURCEARBPROC)

// Generic vertex attributes, which come with GL_ARB_vertex_shader. The N in a name means
// normalised: glVertexAttrib4NubARB turns a byte of 255 into 1.0, while glVertexAttrib4ubvARB
// passes it on as 255.0, so swapping one for the other changes the scale of the data. Short forms
// fill the missing parts with 0, 0 and 1, so glVertexAttrib2fARB with 5 and 6 sets (5, 6, 0, 1). A
// slot chosen with glBindAttribLocationARB takes effect at the next link, so it has to be bound
// before glLinkProgramARB.
#define GL_ENTRY_VERTEX_ATTRIB(X)                                                                              \
    X(glVertexAttrib1fARB, PFNGLVERTEXATTRIB1FARBPROC)                                                         \
    X(glVertexAttrib1sARB, PFNGLVERTEXATTRIB1SARBPROC)                                                         \
    X(glVertexAttrib1dARB, PFNGLVERTEXATTRIB1DARBPROC)                                                         \
    X(glVertexAttrib2fARB, PFNGLVERTEXATTRIB2FARBPROC)                                                         \
    X(glVertexAttrib2sARB, PFNGLVERTEXATTRIB2SARBPROC)                                                         \
    X(glVertexAttrib2dARB, PFNGLVERTEXATTRIB2DARBPROC)                                                         \
    X(glVertexAttrib3fARB, PFNGLVERTEXATTRIB3FARBPROC)                                                         \
    X(glVertexAttrib3sARB, PFNGLVERTEXATTRIB3SARBPROC)                                                         \
    X(glVertexAttrib3dARB, PFNGLVERTEXATTRIB3DARBPROC)                                                         \
    X(glVertexAttrib4fARB, PFNGLVERTEXATTRIB4FARBPROC)                                                         \
    X(glVertexAttrib4sARB, PFNGLVERTEXATTRIB4SARBPROC)                                                         \
    X(glVertexAttrib4dARB, PFNGLVERTEXATTRIB4DARBPROC)                                                         \
    X(glVertexAttrib4NubARB, PFNGLVERTEXATTRIB4NUBARBPROC)                                                     \
    X(glVertexAttrib1fvARB, PFNGLVERTEXATTRIB1FVARBPROC)                                                       \
    X(glVertexAttrib1svARB, PFNGLVERTEXATTRIB1SVARBPROC)                                                       \
    X(glVertexAttrib1dvARB, PFNGLVERTEXATTRIB1DVARBPROC)                                                       \
    X(glVertexAttrib2fvARB, PFNGLVERTEXATTRIB2FVARBPROC)                                                       \
    X(glVertexAttrib2svARB, PFNGLVERTEXATTRIB2SVARBPROC)                                                       \
    X(glVertexAttrib2dvARB, PFNGLVERTEXATTRIB2DVARBPROC)                                                       \
    X(glVertexAttrib3fvARB, PFNGLVERTEXATTRIB3FVARBPROC)                                                       \
    X(glVertexAttrib3svARB, PFNGLVERTEXATTRIB3SVARBPROC)                                                       \
    X(glVertexAttrib3dvARB, PFNGLVERTEXATTRIB3DVARBPROC)                                                       \
    X(glVertexAttrib4fvARB, PFNGLVERTEXATTRIB4FVARBPROC)                                                       \
    X(glVertexAttrib4svARB, PFNGLVERTEXATTRIB4SVARBPROC)                                                       \
    X(glVertexAttrib4dvARB, PFNGLVERTEXATTRIB4DVARBPROC)                                                       \
    X(glVertexAttrib4ivARB, PFNGLVERTEXATTRIB4IVARBPROC)                                                       \
    X(glVertexAttrib4bvARB, PFNGLVERTEXATTRIB4BVARBPROC)                                                       \
    X(glVertexAttrib4ubvARB, PFNGLVERTEXATTRIB4UBVARBPROC)                                                     \
    X(glVertexAttrib4usvARB, PFNGLVERTEXATTRIB4USVARBPROC)                                                     \
    X(glVertexAttrib4uivARB, PFNGLVERTEXATTRIB4UIVARBPROC)                                                     \
    X(glVertexAttrib4NbvARB, PFNGLVERTEXATTRIB4NBVARBPROC)                                                     \
    X(glVertexAttrib4NsvARB, PFNGLVERTEXATTRIB4NSVARBPROC)                                                     \
    X(glVertexAttrib4NivARB, PFNGLVERTEXATTRIB4NIVARBPROC)                                                     \
    X(glVertexAttrib4NubvARB, PFNGLVERTEXATTRIB4NUBVARBPROC)                                                   \
    X(glVertexAttrib4NusvARB, PFNGLVERTEXATTRIB4NUSVARBPROC)                                                   \
    X(glVertexAttrib4NuivARB, PFNGLVERTEXATTRIB4NUIVARBPROC)                                                   \
    X(glVertexAttribPointerARB, PFNGLVERTEXATTRIBPOINTERARBPROC)                                               \
    X(glEnableVertexAttribArrayARB, PFNGLENABLEVERTEXATTRIBARRAYARBPROC)                                       \
    X(glDisableVertexAttribArrayARB, PFNGLDISABLEVERTEXATTRIBARRAYARBPROC)                                     \
    X(glBindAttribLocationARB, PFNGLBINDATTRIBLOCATIONARBPROC)                                                 \
    X(glGetActiveAttribARB, PFNGLGETACTIVEATTRIBARBPROC)                                                       \
    X(glGetAttribLocationARB, PFNGLGETATTRIBLOCATIONARBPROC)                                                   \
    X(glGetVertexAttribdvARB, PFNGLGETVERTEXATTRIBDVARBPROC)                                                   \
    X(glGetVertexAttribfvARB, PFNGLGETVERTEXATTRIBFVARBPROC)                                                   \
    X(glGetVertexAttribivARB, PFNGLGETVERTEXATTRIBIVARBPROC)                                                   \
    X(glGetVertexAttribPointervARB, PFNGLGETVERTEXATTRIBPOINTERVARBPROC)

// Buffer objects: vertex and index data kept by the driver, and the pixel
// pack target the lens flare reads into.
#define GL_ENTRY_BUFFER_OBJECTS(X)                                                                             \
    X(glGenBuffersARB, PFNGLGENBUFFERSARBPROC)                                                                 \
    X(glBindBufferARB, PFNGLBINDBUFFERARBPROC)                                                                 \
    X(glBufferDataARB, PFNGLBUFFERDATAARBPROC)                                                                 \
    X(glDeleteBuffersARB, PFNGLDELETEBUFFERSARBPROC)                                                           \
    X(glMapBufferARB, PFNGLMAPBUFFERARBPROC)                                                                   \
    X(glUnmapBufferARB, PFNGLUNMAPBUFFERARBPROC)

// Joins the five sets into one list, so that whatever is built from it covers the same functions
// in the same order, multitexture first and buffer objects last. X is handed on as a bare macro
// name: a macro that takes arguments is not expanded until a parenthesis follows it, which first
// happens inside the sets. A new set has to be added here as well, or the struct below gets no
// members for it. Another X, for example one that uses the name as text, can walk the same list.
#define GL_ENTRY_ALL(X)                                                                                        \
    GL_ENTRY_MULTITEXTURE(X) GL_ENTRY_FRAMEBUFFER(X) GL_ENTRY_SHADER_OBJECTS(X) GL_ENTRY_VERTEX_ATTRIB(X)      \
    GL_ENTRY_BUFFER_OBJECTS(X)

// Turns one entry into one member: X(glGenBuffersARB, PFNGLGENBUFFERSARBPROC) becomes a member
// called glGenBuffersARB of that pointer type. The semicolon has to be part of this macro, because
// the sets put nothing between their entries. The macro is needed for a single expansion and is
// undefined right after the struct, so the short helper name does not leak into the files that
// include this header.
#define GL_ENTRY_MEMBER(name, type) type name;
// Each member is named by the function it holds; null when the driver has
// none. Use a set only when its flag in g_gl_caps (or the shader and
// framebuffer capabilities derived from it) allows.
struct GlEntryPoints {
    // Expands to one pointer for each entry, in list order. The names are members, so they do not
    // clash with functions of the same name that the GL headers may declare, and a call has to go
    // through the table, as in g_gl.glBindBufferARB(target, buffer). A plain glBindBufferARB would
    // mean the system's own function and needs the library to export it. Each pointer keeps its
    // exact type from glext.h, so the compiler checks the arguments of every call made through it.
    GL_ENTRY_ALL(GL_ENTRY_MEMBER)
};
#undef GL_ENTRY_MEMBER
// The count is 34 multitexture, 17 framebuffer, 39 shader object, 46 vertex attribute and 6 buffer
// entries, 142 in all. With 8-byte pointers that makes 1136 bytes. Function pointers share one
// size here, so the struct has no padding and its size gives away a lost or extra line, or a set
// left out of GL_ENTRY_ALL. Adding or removing an entry means changing this number too. The check
// sees only the size: two entries in swapped order, or one with the wrong pointer type, still
// pass.
static_assert(sizeof(GlEntryPoints) == 142 * sizeof(void (*)()));

// The one table shared by all drawing code, filled by gfx_init_caps together with g_gl_caps. The
// two belong together: the flags in g_gl_caps tell which of these pointers may be called, so code
// that reads a pointer before the start-up call, or without looking at its flag, may call through
// null. The pointers were fetched for the context that was current at that time.
extern GlEntryPoints g_gl;

// The driver queries gfx_init_caps makes, as a table so that tests can stand
// in for a driver.
struct GlQuery {
    const char *(*get_string)(GLenum name);       // null when the driver has none
    // The same shape as glGetIntegerv. How many numbers are written depends on the name asked for,
    // so out must have room for all of them: one for a unit count, but four for GL_VIEWPORT. GL
    // leaves out untouched when it rejects the name, so the caller should give it a starting value
    // first.
    void (*get_integer)(GLenum name, GLint *out);
    // The result has to be cast to the exact pointer type listed beside the name in the sets, as
    // calling through a different function type is undefined. A pointer that is not null does not
    // prove support: some drivers return one for functions they do not offer. That is why the
    // extension list has to be consulted as well as this answer.
    void *(*proc_address)(const char *name);      // null when unknown
};
// GL answers for the context current on the calling thread, so these queries mean something only
// once the window's context has been made current. The extern matters for the definition as well:
// a const object at file scope is otherwise private to its source file, so the defining file has
// to include this header or repeat the word. Tests pass gl_caps_fill a GlQuery of their own
// instead and need no context.
extern const GlQuery g_gl_query_driver;           // the current context

// gfx_init_caps over q, into c and t.
void gl_caps_fill(GlCaps *c, GlEntryPoints *t, const GlQuery *q);
// 1 when name is a whole word of the space-separated list (null: none).
int gl_has_extension_in(const char *list, const char *name);
// "%d.%d" of a version text; fields that do not parse keep their value.
void gl_parse_version(const char *version, int32_t *major, int32_t *minor);
