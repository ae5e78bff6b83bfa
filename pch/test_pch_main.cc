// The owner of the precompiled GoogleTest header that the test binaries
// reuse (ME_TEST_PCH): it is compiled for that header and runs nothing.
int main() { return 0; }
