// Program entry of xkvviird. Starts and ends cleanly; the platform application and the game
// layers are brought up here as they arrive.
int main(int, char**) {
    return 0;
}
