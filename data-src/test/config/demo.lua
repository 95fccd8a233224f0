-- The attract loop as a new user sees it, run headless: the logos lead to the title, the title
-- (left alone) to a computer-versus-computer demo battle, and the demo back to the logos.
-- xkvviird -runsuite demo
-- Every wait has a frame cap, so a stall fails the run instead of holding it. The caps are
-- loose where loading runs behind the frames (the boot and the demo battle's load, which go on
-- on their own threads while an unthrottled run spins through frames) and tight elsewhere.

-- Looks at cond() once every `every` frames (wait(n) resumes the test n + 1 frames later) until
-- it holds, at most cap frames; a stall fails the test and ends it. Answers the frames taken.
function demoWaitFor(what, cap, cond, every)
    every = every or 1
    local frames = 0
    while true do
        if cond() then
            log("demo: " .. what .. " after " .. frames .. " frames")
            return frames
        end
        if frames >= cap then break end
        wait(every - 1)
        frames = frames + every
    end
    check(false, "timed out waiting for " .. what)
    error("demo: no " .. what .. " within " .. cap .. " frames")
end

function demoSceneIs(name)
    return function() return getEvent() == name end
end

registerTest("attract_loop", [[
    local waitFor, sceneIs = demoWaitFor, demoSceneIs
    -- Until the boot has loaded the first logo there is no current scene, and each question
    -- about it writes "Cannot get event name" to the log. Unthrottled frames race ahead of the
    -- loads, so the first scene is asked for by the clock, once every 50 ms (the logos before
    -- the title took over 100 ms even on a fast, idle machine); then frame by frame.
    local asked, seen = getTime(), false
    waitFor("the title", 4000, function()
        if not seen then
            if getTime() - asked < 0.05 then return false end
            asked = getTime()
            seen = getEvent() ~= ""
        end
        return seen and getEvent() == "Title"
    end)
    waitFor("the demo battle", 3000, sceneIs("DemoBattle"))
    waitFor("the fight", 900, function() return getBattleFlow() == "FIGHT" end)
    check(isFight(), "the battle reports its fight")
    -- The scripted stage runs its one round: its round clock started with the round call and
    -- counts on through the fight.
    check(getStageName() ~= "Unknown", "the demo battle names its stage")
    local roundFrame = getRoundFrame()
    check(roundFrame >= 0 and roundFrame < 600, "the round clock starts near 0 at the fight")
    wait(59)
    check(getRoundFrame() >= roundFrame + 59, "the round clock counts up")
    check(not isBattlePaused(), "the demo battle is not paused")
    local health1 = getCharacterHealth(1)
    local health2 = getCharacterHealth(2)
    log("demo: stage " .. getStageName() .. ", " .. getCharacterName(1) .. " against " ..
        getCharacterName(2) .. ", health at the fight " .. health1 .. " / " .. health2)
    check(health1 > 0 and health2 > 0, "both demo fighters are in the battle with health")
    log("demo: actions at the fight " .. getAction(1) .. " / " .. getAction(2))
    -- Both computer sides fight: each lands a blow before the demo's 1800 frames run out. A
    -- fall is kept once seen, as a fighter at rest wins back the part of a blow it may recover.
    local lowest = { health1, health2 }
    waitFor("both fighters hurt", 1800, function()
        for player = 1, 2 do
            local health = getCharacterHealth(player)
            if health < lowest[player] then lowest[player] = health end
        end
        return lowest[1] < health1 and lowest[2] < health2
    end)
    log("demo: lowest health since the fight " .. lowest[1] .. " / " .. lowest[2])
    waitFor("the logos again", 2400, sceneIs("LogoTarsil"))
]])

registerSuite("demo", { "attract_loop" })
