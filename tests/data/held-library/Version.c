/* A library that says which build it is: two builds of it stand for a module before and after
   its package is upgraded. */
int held_library_version(void) {
    return HELD_LIBRARY_VERSION;
}
