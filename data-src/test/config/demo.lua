-- A short demo run: the game boots and runs for a few seconds of frames, then the run ends the
-- process. xkvviird -runsuite demo
registerTest("boot_and_idle", [[
    log("demo: the game is up")
    wait(120)
    log("demo: done")
]])

registerSuite("demo", { "boot_and_idle" })
