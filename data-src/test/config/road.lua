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

-- One press of a pad input, then time for the menu to take it.
function roadPress(name)
    input(name, 2, 4)
end

-- The main menu takes a choice once the list it shows has opened and its entry save (asked for
-- in the frames after it starts) is over.
function roadMenuReady(list)
    roadWaitFor("the main menu's list " .. list, 600, function()
        return getEvent() == "MainMenu" and getValueInt("menu.list") == list
    end)
    wait(10)
    roadWaitFor("the main menu's save", 1200, function() return getValueInt("save.state") ~= 1 end)
    wait(20)
end

-- From the main menu's top list: versus, player against computer, one round of 30 seconds,
-- started; ends when the versus mode runs. (The save suite takes this road too.)
function roadVersusOneRoundAgainstComputer()
    roadMenuReady(0)
    checkEq(getValueInt("menu.page"), 0, "the menu opens on its first page")
    -- The top list starts on arcade: down to versus, decided.
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    roadMenuReady(2)
    checkEq(getValueInt("menu.page"), 2, "the versus page")
    -- Player against computer, the second of the versus pages.
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    roadMenuReady(4)
    -- Difficulty, rounds (3 to 1: one step left), time (99 to 30: two steps left), handicap,
    -- replay, start.
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_LSTICK_LEFT")
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_LSTICK_LEFT")
    roadPress("PAD_LSTICK_LEFT")
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    roadWaitFor("the versus mode", 600, function() return getEvent() == "VSMode" end)
end

registerTest("menu_to_versus", [[
    roadVersusOneRoundAgainstComputer()
    checkEq(getValueInt("progress.vs.rounds"), 1, "one round against the computer")
    checkEq(getValueInt("menu.list"), -1, "no menu outside the main menu")
    -- Back from the versus mode the cursor is on versus: deciding opens the versus menu.
    roadWaitFor("the main menu again", 1200, function() return getEvent() == "MainMenu" end)
    roadMenuReady(0)
    roadPress("PAD_A_CROSS")
    roadMenuReady(2)
    -- Back to the top list, then back again: the menu asks whether to return to the title.
    roadPress("PAD_B_CIRCLE")
    roadMenuReady(0)
    roadPress("PAD_B_CIRCLE")
    roadWaitFor("the question to return to the title", 600,
                function() return getValueString("dialog") == "ID_DLG_2001" end)
    -- Its cursor starts on "no": up to "yes", and decided.
    input("PAD_LSTICK_UP", 2, 2)
    input("PAD_A_CROSS", 2, 2)
    roadWaitFor("the title", 1200, function() return getEvent() == "Title" end)
]])

registerSuite("road", { "title_to_menu", "menu_to_versus" })
