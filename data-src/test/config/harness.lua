-- The project's own harness scripts. Every file here is loaded at start-up; tests run only when
-- the command line names them: xkvviird -runsuite smoke  (or -runtest NAME).

-- The checks and the clock answer as the harness promises.
registerTest("api_checks", [[
    check(isPC(), "runs on a PC")
    check(not isXBOX() and not isPS3() and not isTYPEX(), "no console")
    checkEq(1, 1.0, "numbers compare as numbers")
    checkEq("STAND", "STAND", "texts compare as texts")
    checkEq(true, true, "booleans compare as booleans")
    checkLt(1, 2, "one below two")
    checkGe("b", "a", "texts order bytewise")
    local started = getTime()
    check(type(started) == "number" and started >= 0, "the clock runs from the process start")
]])

-- Buttons are held for the frame of the call and the frames after it, then the test goes on.
registerTest("pad_injection", [[
    input("PAD_A_CROSS", 5)
    pad2("PAD_START", 3)
    input({ "PAD_LSTICK_DOWN", "PAD_LSTICK_RIGHT" }, 1, 2)
    wait(10)
    check(true)
]])

-- Waiting counts frames, and the clock never runs backwards across them.
registerTest("wait_frames", [[
    local before = getTime()
    wait(30)
    checkGe(getTime(), before, "time went on")
]])

registerSuite("smoke", { "api_checks", "pad_injection", "wait_frames" })

-- The test-only table (under --dev-harness): a screenshot asked for by a script is the next frame
-- drawn, written as a PNG where the game runs.
registerTest("dev_screenshot", [[
    check(dev ~= nil, "the game was started with --dev-harness")
    local ok, why = dev.screenshot("dev_shot.png")
    check(ok, tostring(why))
    wait(3)
    local file = io.open("dev_shot.png", "rb")
    check(file ~= nil, "the next frame was written")
    if file then
        checkEq(file:read(8), "\137PNG\r\n\26\n", "a PNG")
        file:close()
    end
]])
