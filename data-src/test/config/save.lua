-- The save data as a new player meets it, over two starts of the game on one home:
--   xkvviird -runsuite save        the first start: no save data yet, the player creates it
--   xkvviird -runsuite save_again  the next start on the same home: the data loads as it is
-- Each wait has a frame cap, so a stall fails the run instead of holding it; the caps are loose
-- where loads run behind the frames (the boot) and where the storage writes every file.

-- Looks at cond() once every `every` frames until it holds, at most cap frames; a stall fails
-- the test and ends it.
function saveWaitFor(what, cap, cond, every)
    every = every or 1
    local frames = 0
    -- Loads run on their own threads behind the frames: on a loaded machine an unthrottled run
    -- passes many frames while a load waits for a core. A wait fails only once both its frames
    -- and twice their time at 60 a second (at least 20 s) of the wall clock have passed.
    local deadline = os.time() + math.max(20, math.ceil(cap / 30))
    while not cond() do
        if frames >= cap and os.time() >= deadline then
            check(false, "timed out waiting for " .. what)
            error("save: no " .. what .. " within " .. cap .. " frames")
        end
        wait(every - 1)
        frames = frames + every
    end
    log("save: " .. what .. " after " .. frames .. " frames")
end

-- The logos lead to the title (asked for every 20 frames: before the boot has a scene each
-- question writes a line to the log), where start is pressed; the title then signs in and
-- loads the save data.
function saveStartFromTheTitle()
    saveWaitFor("the title", 6000, function() return getEvent() == "Title" end, 20)
    -- Its prompt comes after half a second; the demo would follow ten seconds later.
    wait(60)
    input("PAD_START", 3, 2)
end

function saveDialogIs(id)
    return function() return getValueString("dialog") == id end
end

-- Where the first start leaves the play time it saw for the next start to compare with.
savePlayTimeFile = "test/save_first_start_playtime.txt"

registerTest("save_first_start", [[
    local started = os.time()
    saveStartFromTheTitle()
    -- No save data yet: the game asks whether to create it, the cursor on "no".
    saveWaitFor("the question to create the save data", 600, saveDialogIs("ID_DLG_0002"))
    check(getValueInt("save.state") == 1, "the load waits for the answer")
    -- Up to "yes" (the harness's up is the left stick's), and decided.
    input("PAD_LSTICK_UP", 2, 2)
    checkEq(getValueString("dialog"), "ID_DLG_0002", "moving the cursor answers nothing")
    input("PAD_A_CROSS", 2, 2)
    -- The data is created behind a message without buttons, then the title leads on.
    saveWaitFor("the main menu", 3000, function() return getEvent() == "MainMenu" end)
    checkEq(getValueInt("save.state"), 2, "the save data was created")
    checkEq(getValueInt("save.enabled"), 1, "saving is on")
    checkEq(getValueInt("replay.used"), 0, "no replay is stored yet")
    checkEq(getValueString("dialog"), "", "no dialog is left")
    -- The new options were applied at the title: brightness level 4 has no gamma change.
    checkEq(string.format("%.2f", getValueFloat("option.gamma")), "1.00", "the default gamma")
    -- The record was made at the boot, just before this test began: its play time is the
    -- seconds since then (a minute more for a slow boot), never more.
    local played = getValueInt("progress.playtime")
    local elapsed = os.difftime(os.time(), started)
    check(played >= 0 and played <= elapsed + 60,
          "the play time counts from the boot (" .. played .. " s after " .. elapsed .. " s)")
    log("save: play time saved at the creation: " .. played .. " s")
    -- A versus of one round is set up (the road suite's way) and left at its character select,
    -- and the main menu's entry save stores the settings when the mode comes back.
    roadVersusOneRoundAgainstComputer()
    roadCancelVersusSelect()
    roadMenuReady(0)
    saveWaitFor("the entry save", 600, function() return getValueInt("save.state") == 2 end)
    checkEq(getValueInt("progress.vs.rounds"), 1, "one round is kept")
    -- Each save adds the time since the one before; the next start must load at least this.
    local saved = getValueInt("progress.playtime")
    check(saved >= played, "a save adds to the play time (" .. played .. " s, then " .. saved ..
          " s)")
    local file = assert(io.open(savePlayTimeFile, "w"))
    file:write(tostring(saved))
    file:close()
]])

registerTest("save_next_start", [[
    saveStartFromTheTitle()
    -- The save data is found and loaded without a question.
    local asked = nil
    saveWaitFor("the main menu", 3000, function()
        local shown = getValueString("dialog")
        if shown ~= "" and asked == nil then asked = shown end
        return getEvent() == "MainMenu"
    end)
    check(asked == nil, "the next start asks nothing (" .. tostring(asked) .. ")")
    checkEq(getValueInt("save.state"), 2, "the save data loaded")
    checkEq(getValueInt("save.enabled"), 1, "saving is on")
    checkEq(getValueInt("replay.used"), 0, "the replay list loaded empty")
    -- The loaded options were applied, and the play time went on from the saved one, which the
    -- first start saved when it created the data (a save adds to it, a load never takes away).
    checkEq(string.format("%.2f", getValueFloat("option.gamma")), "1.00", "the loaded gamma")
    local played = getValueInt("progress.playtime")
    local file = io.open(savePlayTimeFile, "r")
    local saved = file and tonumber(file:read("*a"))
    if file then file:close() end
    check(saved ~= nil, "the first start left its play time in " .. savePlayTimeFile)
    check(saved ~= nil and played >= saved,
          "the saved play time loaded (" .. played .. " s, the first start saved " ..
          tostring(saved) .. " s)")
    log("save: play time loaded: " .. played .. " s")
    checkEq(getValueInt("progress.vs.rounds"), 1, "the versus settings of the first start")
]])

registerSuite("save", { "save_first_start" })
registerSuite("save_again", { "save_next_start" })
