// The GLSL of the seven programs, for GLSL 1.10 as the ARB shader objects
// take it (no version line, every float written as a float literal).
//
// Each source starts with "#define MAX_BONE 10"; the lines after it switch
// the shared pieces on: LIT (light 0 terms in the vertex stage), TANGENT
// (a tangent frame, for normal maps), NMAP and SMAP (normal and specular
// maps in the fragment stage). RIGID, in front of a model program's vertex
// stage, leaves the skinning out.
//
// Guards where the plain formulas are undefined: the square roots of the
// ground normals take max(0, ...), a zero-length tangent or reflection
// direction falls back to a fixed one, a zero base to a power is 0, and a
// bone index is kept inside the uniform arrays.
#include "gfx/shader_local.h"

static const char k_head[] = "#define MAX_BONE 10\n";

// The vertex stage of the five model programs.
static const char k_model_vs[] = R"GLSL(
uniform int nbones;
uniform vec3 bone_c[MAX_BONE];
uniform vec3 bone_t[MAX_BONE];
uniform mat3 bone_r[MAX_BONE];
varying vec3 normal;
varying vec3 viewer;
varying vec2 uv;  // the colour map's coordinates: two, not the four of a texture set
#ifdef TANGENT
varying vec3 tangent;
#endif

vec3 unit(vec3 v)
{
    float l = length(v);
    return l > 1.0e-12 ? v / l : v;
}

void regular_transform()
{
    normal = unit(gl_NormalMatrix * gl_Normal);
#ifdef TANGENT
    tangent = unit(gl_NormalMatrix * gl_MultiTexCoord1.xyz);
#endif
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    viewer = eye.xyz / eye.w;
    gl_Position = ftransform();
}

void influence(float index, float weight, inout vec3 v, inout vec3 n, inout vec3 t)
{
    int b = int(clamp(index, 0.0, float(MAX_BONE - 1)));
    v += (bone_r[b] * (gl_Vertex.xyz - bone_c[b]) + bone_t[b]) * weight;
    n += (bone_r[b] * gl_Normal) * weight;
    t += (bone_r[b] * gl_MultiTexCoord1.xyz) * weight;
}

void bone_transform()
{
    vec3 v = vec3(0.0, 0.0, 0.0);
    vec3 n = vec3(0.0, 0.0, 0.0);
    vec3 t = vec3(0.0, 0.0, 0.0);
    vec4 w = gl_MultiTexCoord2;
    vec4 b = gl_MultiTexCoord3;
    influence(b.x, w.x, v, n, t);
    influence(b.y, w.y, v, n, t);
    influence(b.z, w.z, v, n, t);
    influence(b.w, w.w, v, n, t);
    viewer = (gl_ModelViewMatrix * vec4(v, 1.0)).xyz;
    normal = unit(gl_NormalMatrix * n);
#ifdef TANGENT
    tangent = unit(gl_NormalMatrix * t);
#endif
    gl_Position = gl_ModelViewProjectionMatrix * vec4(v, 1.0);
}

void main()
{
#ifdef RIGID
    regular_transform();
#else
    if (nbones == 0)
        regular_transform();
    else
        bone_transform();
#endif
#ifdef LIT
    uv = gl_MultiTexCoord0.st;
#else
    gl_FrontColor = gl_Color;
#ifdef TANGENT
    uv = gl_MultiTexCoord0.st;
#endif
#endif
}
)GLSL";

// Fragment pieces: fog as GL_EXP, specular powers, the surface normal
// (from the normal map with TANGENT and NMAP).
static const char k_common_fs[] = R"GLSL(
const float neglog2inv = -1.4426950408889634;

vec3 fogged(vec3 c)
{
    float z = gl_FragCoord.z / gl_FragCoord.w;
    float f = clamp(exp2(neglog2inv * gl_Fog.density * z), 0.0, 1.0);
    return mix(gl_Fog.color.rgb, c, f);
}

float spec_power(float r, float e)
{
    return r > 0.0 ? pow(r, e) : 0.0;
}
)GLSL";

static const char k_normal_fs[] = R"GLSL(
varying vec3 normal;
varying vec3 viewer;
varying vec2 uv;
#ifdef NMAP
uniform sampler2D nmap;
varying vec3 tangent;
#endif

vec3 surface_normal()
{
    vec3 n = normalize(normal);
#ifdef NMAP
    vec3 t = tangent - n * dot(n, tangent);
    float l = length(t);
    if (l > 1.0e-6)
        t = t / l;
    else
        t = normalize(abs(n.x) < 0.9 ? cross(n, vec3(1.0, 0.0, 0.0)) : cross(n, vec3(0.0, 1.0, 0.0)));
    vec3 b = cross(n, t);
    vec3 m = texture2D(nmap, uv).rgb * 2.0 - 1.0;
    n = normalize(mat3(t, b, n) * m);
#endif
    return n;
}
)GLSL";

static const char k_lit_fs[] = R"GLSL(
uniform sampler2D tex;
#ifdef SMAP
uniform sampler2D smap;
#endif

// The light and material terms are the same over a whole draw: worked out
// here from the state rather than passed from every vertex, which would
// cost the software renderers three more attributes to interpolate.
void main()
{
    vec3 light = normalize(gl_LightSource[0].position.xyz);
    vec4 diffuse = gl_FrontMaterial.diffuse * gl_LightSource[0].diffuse;
    vec4 ambient = gl_FrontMaterial.ambient * gl_LightSource[0].ambient + gl_LightModel.ambient * gl_FrontMaterial.ambient;
    ambient.a = min(ambient.a, 1.0);
    vec3 n = surface_normal();
    float ndl = dot(n, light);
    float rdl = max(dot(reflect(normalize(viewer), n), light), 0.0);
    if (ndl < 0.0) {
        ndl = 0.0;
        rdl = 0.0;
    }
    vec4 colour = ambient;
    colour.rgb += diffuse.rgb * ndl;
    colour *= texture2D(tex, uv);
#ifdef SMAP
    vec4 s = texture2D(smap, uv);
    s.a = s.a * 128.0 + 0.125;
    if (s.a >= 127.875)
        s.a = gl_FrontMaterial.shininess;
    colour.rgb += s.rgb * gl_LightSource[0].specular.rgb * spec_power(rdl, s.a);
#else
    colour.rgb += gl_FrontMaterial.specular.rgb * gl_LightSource[0].specular.rgb *
                  spec_power(rdl, gl_FrontMaterial.shininess);
#endif
    colour.rgb = fogged(colour.rgb);
    gl_FragColor = colour;
}
)GLSL";

// The environment texture is an angular map of the whole sphere: straight
// up at its centre, the horizon on radius 0.25, straight down on radius 0.5.
static const char k_env_fs[] = R"GLSL(
uniform sampler2D tex;
uniform mat3 envmat;
const float pi_inv_half = 0.15915494309189535;

void main()
{
    vec3 n = surface_normal();
    vec3 v = normalize(envmat * reflect(viewer, n));
    float l = length(v.xz);
    vec2 dir = l > 1.0e-6 ? v.xz / l : vec2(1.0, 0.0);
    vec2 st = 0.5 + dir * acos(clamp(v.y, -1.0, 1.0)) * pi_inv_half;
    gl_FragColor = texture2D(tex, st) * gl_Color;
}
)GLSL";

static const char k_terrain_vs[] = R"GLSL(
varying vec3 viewer;
varying vec3 light;
varying vec4 diffuse;
varying vec4 ambient;

void main()
{
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    viewer = eye.xyz / eye.w;
    light = normalize(gl_LightSource[0].position.xyz);
    diffuse = gl_FrontMaterial.diffuse * gl_LightSource[0].diffuse;
    ambient = gl_FrontMaterial.ambient * gl_LightSource[0].ambient;
    ambient.a = min(ambient.a, 1.0);
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
)GLSL";

// The ground normal texture holds x in red, the light factor in green and z
// in blue; the ground specular texture the intensity in red and the
// exponent / 128 in green.
static const char k_terrain_fs[] = R"GLSL(
uniform sampler2D tex;
uniform sampler2D nmap;
uniform sampler2D smap;
varying vec3 viewer;
varying vec3 light;
varying vec4 diffuse;
varying vec4 ambient;

void main()
{
    vec4 N = texture2D(nmap, gl_TexCoord[0].st);
    float light_factor = N.g;
    float x = 2.0 * N.r - 1.0;
    float z = 2.0 * N.b - 1.0;
    float y = sqrt(max(1.0 - z * z - x * x, 0.0));
    vec3 n = normalize(gl_NormalMatrix * vec3(x, y, z));
    float ndl = dot(n, light);
    float rdl = max(dot(reflect(normalize(viewer), n), light), 0.0);
    if (ndl < 0.0) {
        ndl = 0.0;
        rdl = 0.0;
    }
    vec4 colour = ambient;
    colour.rgb += diffuse.rgb * ndl * light_factor;
    colour *= texture2D(tex, gl_TexCoord[0].st);
    vec4 S = texture2D(smap, gl_TexCoord[0].st);
    colour.rgb += S.r * gl_LightSource[0].specular.rgb * spec_power(rdl, S.g * 128.0 + 0.125) * light_factor;
    colour.rgb = fogged(colour.rgb);
    gl_FragColor = colour;
}
)GLSL";

static const char k_terrain_normals_vs[] = R"GLSL(
varying vec2 tc;

void main()
{
    vec4 p = gl_TextureMatrix[1] * gl_Vertex;
    tc = p.xy / p.w;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
)GLSL";

// A decal's normal map (x mirrored in red, the map's v direction in green,
// up in blue) turned by the decal's direction on screen and bent onto the
// slope of the ground normal texture under it; the ground's light factor is
// kept.
static const char k_terrain_normals_fs[] = R"GLSL(
uniform sampler2D tex;
uniform sampler2D base;
varying vec2 tc;

vec3 unit_or(vec3 v, vec3 fallback)
{
    float l = length(v);
    return l > 1.0e-6 ? v / l : fallback;
}

void main()
{
    float s = gl_TexCoord[0].s;
    vec2 a = vec2(dFdx(s), -dFdy(s));
    float al = length(a);
    a = al > 1.0e-12 ? a / al : vec2(1.0, 0.0);
    vec4 D = texture2D(tex, gl_TexCoord[0].st);
    vec3 n = vec3(-(2.0 * D.r - 1.0), 2.0 * D.b - 1.0, 2.0 * D.g - 1.0);
    float nx = n.x * a.x + n.z * a.y;
    float nz = n.z * a.x - n.x * a.y;
    n.x = nx;
    n.z = nz;
    vec4 B = texture2D(base, tc);
    float baselen = B.g;
    float bx = 2.0 * B.r - 1.0;
    float bz = 2.0 * B.b - 1.0;
    vec3 u = vec3(bx, sqrt(max(1.0 - bz * bz - bx * bx, 0.0)), bz);
    vec3 r2 = unit_or(cross(vec3(1.0, 0.0, 0.0), u), vec3(0.0, 0.0, 1.0));
    vec3 r0 = unit_or(cross(u, r2), vec3(1.0, 0.0, 0.0));
    n = unit_or(r0 * n.x + u * n.y + r2 * n.z, vec3(0.0, 1.0, 0.0));
    const float limit = 126.0 / 128.0;
    if (n.x * n.x + n.z * n.z > limit * limit) {
        n.y = 0.0;
        n = normalize(n) * limit;
    }
    gl_FragColor = vec4((n.x + 1.0) * 0.5, baselen, (n.z + 1.0) * 0.5, D.a);
}
)GLSL";

const char g_shader_rigid_define[] = "#define RIGID\n";
static const char k_lit[] = "#define LIT\n";
static const char k_tangent[] = "#define TANGENT\n";
static const char k_nmap[] = "#define TANGENT\n#define NMAP\n";
static const char k_nmap_smap[] = "#define TANGENT\n#define NMAP\n#define SMAP\n";

const ShaderSource g_shader_sources[SHADER_SLOT_COUNT] = {
    {},
    {"lit", {k_head, k_lit, k_model_vs}, {k_head, k_common_fs, k_normal_fs, k_lit_fs}},
    {"env", {k_head, k_model_vs}, {k_head, k_normal_fs, k_env_fs}},
    {"norm_lit", {k_head, k_lit, k_tangent, k_model_vs}, {k_head, k_nmap, k_common_fs, k_normal_fs, k_lit_fs}},
    {"norm_env", {k_head, k_tangent, k_model_vs}, {k_head, k_nmap, k_normal_fs, k_env_fs}},
    {"norm_spec_lit",
     {k_head, k_lit, k_tangent, k_model_vs},
     {k_head, k_nmap_smap, k_common_fs, k_normal_fs, k_lit_fs}},
    {"terrain_normals", {k_head, k_terrain_normals_vs}, {k_head, k_terrain_normals_fs}},
    {"terrain", {k_head, k_terrain_vs}, {k_head, k_common_fs, k_terrain_fs}},
};

std::string shader_join(const char *const *parts)
{
    std::string text;
    for (int i = 0; i < SHADER_SOURCE_PARTS && parts[i]; i++)
        text += parts[i];
    return text;
}
