-- Only for the build's own checks of what the harness says on its command line: a test that
-- ends the game with a code the process cannot carry, and a suite named like its test.
registerTest("exits_with_256", [[
    os.exit(256)
]])
registerSuite("os_exit_256", { "exits_with_256" })

registerTest("same_name", [[
    check(true)
]])
registerSuite("same_name", { "same_name" })
