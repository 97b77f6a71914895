// Builds the precompiled headers that a group of tests reuses; never run.
int main() { return 0; }
