-- Only for the build's own check that a test that never yields fails instead of holding the
-- game's frame for ever; the suite goes on with its next test.
registerTest("never_yields", [[
    while true do end
]])

registerTest("still_runs", [[
    wait(1)
    check(true)
]])

registerSuite("endless", { "never_yields", "still_runs" })
