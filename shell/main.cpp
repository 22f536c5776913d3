// Program entry: the menu program runs in the working folder and takes no arguments.
int main() { return 0; }
