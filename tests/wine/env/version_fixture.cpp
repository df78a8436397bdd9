// A program that does nothing: the tests read only its version resource.
int main() { return 0; }
