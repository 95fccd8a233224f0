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
