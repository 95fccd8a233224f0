-- The end of an arcade run, as a player meets it (run seeded by PRELK_RANDOM_SEED, so the
-- opponents and stages repeat run after run):
--   xkvviird --window --dev-harness -runsuite arcade_ending
--   xkvviird --window --dev-harness -runsuite arcade_ending_skip
-- The run is played at difficulty 0 and one round a battle: each battle is fought, and one that
-- is lost is continued, for at most 60 battles. A run that clears goes through the fighter's
-- ending, the staff credits over the ending theme, the closing picture with its two cues and
-- the game-over screen to the main menu; the skipping run cuts the ending and the credits short
-- with START and goes to the game-over screen without the closing picture. The pictures are
-- written beside the run (ending_*.png) for a person to look at. Uses the road suite's helpers.

-- From the main menu's top list: arcade, decided, the fight requests' explanation answered, and
-- the settings: difficulty 3 to 0 (three steps left), rounds 3 to 1 (one step left), then down
-- past time, bonus and record to the start.
function endingArcadeStart()
    roadMenuReady(0)
    roadPress("PAD_A_CROSS")
    roadWaitFor("the fight requests' explanation", 600,
                function() return getValueString("dialog") == "ID_DLG_1703" end)
    roadPress("PAD_A_CROSS")
    roadWaitFor("the explanation closed", 600, function() return getValueString("dialog") == "" end)
    roadMenuReady(1)
    for _ = 1, 3 do roadPress("PAD_LSTICK_LEFT") end
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_LSTICK_LEFT")
    for _ = 1, 4 do roadPress("PAD_LSTICK_DOWN") end
    roadPress("PAD_A_CROSS")
    roadWaitFor("the arcade mode", 600, function() return getEvent() == "ArcadeMode" end)
end

-- Plays the run until its ending or its end: in a battle the player attacks; a continue that
-- counts down is taken with START. Answers true at "Ending", false when the run ended without
-- one (back at the main menu); more than 60 battles fail the test with their count.
-- A picture of the frame, in a drawn run (--window --dev-harness); a headless run has no
-- `dev` table and draws nothing, and goes on without it.
function endingShot(file)
    if dev ~= nil then dev.screenshot(file) end
end

function endingPlayRun()
    local battles, inBattle = 0, false
    movedToZeb = false
    local frames = 0
    while true do
        local scene = getEvent(-1)
        if scene == "Ending" then
            log("ending: the ending after " .. battles .. " battles")
            return true
        end
        if getEvent() == "MainMenu" then
            log("ending: the run ended after " .. battles .. " battles without its ending")
            return false
        end
        if scene == "Battle" and not inBattle then
            battles = battles + 1
            if battles > 60 then
                check(false, "the run took more than 60 battles (" .. battles .. ")")
                error("ending: no end of the run within 60 battles")
            end
        end
        inBattle = scene == "Battle"
        if getValueInt("1p.arcade.countdown") > 0 then
            input("PAD_START", 2, 2)
        elseif scene == "CharaSelect" then
            -- The first time the cursor goes from "MAV" up to "ZEB", a fighter the sample data
            -- has an ending movie for; then the fighter under the cursor and every window that
            -- opens for it, decided (after a continue the run keeps its fighter).
            local window = getValueInt("1p.chara.window")
            if not movedToZeb and window == -1 and getValueInt("1p.chara.step") == 0 then
                roadCharaSelectReady()
                roadPress("PAD_LSTICK_UP")
                movedToZeb = true
            elseif window == 2 or (window == -1 and getValueInt("1p.chara.step") == 0) then
                input("PAD_A_CROSS", 2, 4)
            else
                wait(3)
            end
        elseif inBattle then
            input("PAD_X_SQUARE", 2, 2)
        else
            wait(3)
        end
        frames = frames + 4
        if frames > 60 * 60 * 60 then
            check(false, "the run did not end within an hour of frames")
            error("ending: the run does not end")
        end
    end
end

-- Frame by frame until the deepest scene is `name`, at most `cap` frames; the frames taken.
function endingFramesUntil(name, cap)
    local frames = 0
    while getEvent(-1) ~= name do
        if frames >= cap then
            check(false, "timed out waiting for " .. name)
            error("ending: no " .. name .. " within " .. cap .. " frames")
        end
        wait(0)
        frames = frames + 1
    end
    log("ending: " .. name .. " after " .. frames .. " frames")
    return frames
end

registerTest("arcade_run_to_its_end", [[
    endingArcadeStart()
    if not endingPlayRun() then
        check(false, "the arcade run reaches its ending")
        return
    end
    local path = getValueString("movie.path")
    check(string.match(path, "^movie\\ending\\%u%u%u%.wmv$") ~= nil, "the fighter's ending: " .. path)
    wait(90)
    endingShot("ending_ending.png")
    -- The ending plays to its end, then the credits.
    endingFramesUntil("Credit", 1200)
    -- One record a frame once the roll starts, to the data's 18.
    local records = 0
    for _ = 1, 600 do
        records = getValueFloat("credit.records")
        if records >= 18 then break end
        wait(0)
    end
    checkEq(records, 18, "every record of the latest edition's data reached the roll")
    wait(120)
    endingShot("ending_credits.png")
    check(getValueString("movie.path") == "movie\\credit\\ending.wmv", "the roll is over the theme")
    endingFramesUntil("TFP", 4000)
    wait(200)
    endingShot("ending_tfp.png")
    endingFramesUntil("Gameover", 2000)
    wait(60)
    endingShot("ending_gameover.png")
    roadWaitFor("the main menu", 1200, roadSceneIs("MainMenu"))
]])

registerTest("arcade_run_cut_short", [[
    endingArcadeStart()
    if not endingPlayRun() then
        check(false, "the arcade run reaches its ending")
        return
    end
    -- Once the ending plays, START cuts it short.
    wait(20)
    input("PAD_START", 3, 2)
    endingFramesUntil("Credit", 200)
    roadWaitFor("the roll's first record", 300, function() return getValueFloat("credit.records") >= 1 end)
    local start = getValueFloat("movie.volume")
    check(start > 0, "the theme plays (" .. start .. ")")
    -- START pressed again and again (each press a frame held and a frame released, so that
    -- the volume is read every second frame): the credits leave and the theme's volume falls to
    -- 0 over 60 frames.
    local frames = 0
    while getValueFloat("movie.volume") > 0 and frames < 240 do
        input("PAD_START", 1, 0)
        frames = frames + 2
    end
    log("ending: the theme faded out in " .. frames .. " frames")
    check(frames >= 58 and frames <= 66, "the theme fades out in 60 frames")
    local seen = {}
    for _ = 1, 600 do
        seen[getEvent(-1)] = true
        if getEvent(-1) == "Gameover" then break end
        wait(0)
    end
    check(seen["Gameover"], "the game-over screen follows")
    check(not seen["TFP"], "without the closing picture")
    roadWaitFor("the main menu", 1200, roadSceneIs("MainMenu"))
]])

registerSuite("arcade_ending", { "title_to_menu", "arcade_run_to_its_end" })
registerSuite("arcade_ending_skip", { "title_to_menu", "arcade_run_cut_short" })
