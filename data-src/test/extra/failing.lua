-- Only for the build's own check that a failed harness run ends the process with exit code 1.
registerTest("fails_on_purpose", [[
    input("PAD_A_CROSS", 2)
    wait(2)
    check(false, "this check fails on purpose")
]])

registerSuite("failing", { "fails_on_purpose" })
