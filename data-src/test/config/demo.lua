-- A short demo run: the game boots and runs through the logos to the title, then the run ends the
-- process. xkvviird -runsuite demo
registerTest("boot_and_idle", [[
    log("demo: the game is up")
    wait(1200)
    log("demo: done")
]])

registerSuite("demo", { "boot_and_idle" })
