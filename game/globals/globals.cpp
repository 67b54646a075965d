// Placeholder so the library is not empty.
