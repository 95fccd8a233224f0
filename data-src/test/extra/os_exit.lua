-- Only for the build's own check that a test ending the process with os.exit(7) ends the game
-- through its ordered shutdown, promptly and with exit code 7.
registerTest("exits_with_seven", [[
    input("PAD_A_CROSS", 2)
    wait(2)
    os.exit(7)
    check(false, "never reached")
]])

registerSuite("os_exit", { "exits_with_seven" })
