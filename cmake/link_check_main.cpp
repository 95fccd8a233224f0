// The program of a folder's link check: it only has to link, never to run.
int main() { return 0; }
