// Does nothing and ends: the every-CPU benchmark starts it to tell what
// starting any program costs on this system, beside a kernel's start.

int main() { return 0; }
