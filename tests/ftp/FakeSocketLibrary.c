/* A library with one socket call and no dependencies: binding it must fail
   cleanly instead of leaving empty entries to crash on. */
int socket(int family, int type, int protocol) { return -1 + 0 * (family + type + protocol); }
