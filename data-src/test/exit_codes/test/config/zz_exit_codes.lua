-- Only for the build's own checks of what the harness says on its command line: a test that
-- ends the game with a code the process cannot carry, a suite named like its test, and suites
-- that run no test.
registerTest("exits_with_256", [[
    os.exit(256)
]])
registerSuite("os_exit_256", { "exits_with_256" })

registerTest("same_name", [[
    check(true)
]])
registerSuite("same_name", { "same_name" })

-- A suite that runs no test, and one whose only entry is such a suite: both prove nothing.
registerSuite("hollow", {})
registerSuite("hollow_outer", { "hollow" })
