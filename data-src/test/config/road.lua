-- The road of a first visit, as a player takes it with a pad:
--   xkvviird -runsuite road
-- Each wait has a frame cap, so a stall fails the run instead of holding it.

function roadWaitFor(what, cap, cond, every)
    every = every or 1
    local frames = 0
    while not cond() do
        if frames >= cap then
            check(false, "timed out waiting for " .. what)
            error("road: no " .. what .. " within " .. cap .. " frames")
        end
        wait(every - 1)
        frames = frames + every
    end
    log("road: " .. what .. " after " .. frames .. " frames")
end

registerTest("title_to_menu", [[
    -- Asked every 20 frames: before the boot has a scene each question writes a line.
    roadWaitFor("the title", 6000, function() return getEvent() == "Title" end, 20)
    -- The prompt comes after half a second.
    wait(60)
    input("PAD_START", 3, 2)
    -- No save data yet: the game asks, through its message box movie, whether to create it.
    roadWaitFor("the question to create the save data", 600,
                function() return getValueString("dialog") == "ID_DLG_0002" end)
    -- Its cursor starts on "no": up to "yes", and decided.
    input("PAD_LSTICK_UP", 2, 2)
    input("PAD_A_CROSS", 2, 2)
    roadWaitFor("the main menu", 3000, function() return getEvent() == "MainMenu" end)
    checkEq(getValueInt("save.enabled"), 1, "saving is on")
]])

registerSuite("road", { "title_to_menu" })
