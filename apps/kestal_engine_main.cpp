// Placeholder until the command-line engine is written; replace this file.
int main() { return 1; }
