-- The attract loop as a new user sees it, run headless: the logos lead to the title, the title
-- (left alone) to a computer-versus-computer demo battle, and the demo back to the logos.
-- xkvviird -runsuite demo
-- Every wait has a frame cap, so a stall fails the run instead of holding it. Where loading runs
-- behind the frames (the boot, the demo battle's load and the logos' load go on on their own
-- threads while an unthrottled run spins through frames) the count of frames depends on how
-- busy the machine is: those waits end as soon as their scene comes, and their caps are many
-- times the frames a heavily loaded machine takes (a loaded run took twice the idle count). The
-- others are tight.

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
    waitFor("the opening", 20000, function()
        if not seen then
            if getTime() - asked < 0.05 then return false end
            asked = getTime()
            seen = getEvent() ~= ""
        end
        return seen and getEvent() == "Opening"
    end)
    -- The latest edition (the default) plays its own opening on every machine, to its end (3 s).
    checkEq(getValueString("movie.path"), "movie\\opening\\opening.wmv", "the opening's movie")
    local played = waitFor("the title", 600, sceneIs("Title"))
    check(played >= 170, "the opening played to its end (" .. played .. " frames)")
    -- The title stands for its 600 frames, then for as long as the demo battle loads.
    waitFor("the demo battle", 20000, sceneIs("DemoBattle"))
    waitFor("the fight", 900, function() return getBattleFlow() == "FIGHT" end)
    check(isFight(), "the battle reports its fight")
    -- Health is taken as the fight starts: by the time the checks below run the fighters have
    -- traded blows, and the cockpit's bars measure against the health each one started with.
    local health1 = getCharacterHealth(1)
    local health2 = getCharacterHealth(2)
    -- The fight's speed: frames a second from here to the bars' check, in the log.
    local fightTime = getTime()
    -- The scripted stage runs its one round: its round clock started with the round call and
    -- counts on through the fight. The demo's flow goes from the next round straight into the
    -- fight in the step that restarts the clock, and the fight is looked for every frame, so
    -- the clock has counted at most that one frame when the fight is seen.
    check(getStageName() ~= "Unknown", "the demo battle names its stage")
    local roundFrame = getRoundFrame()
    log("demo: round frame at the fight " .. roundFrame)
    check(roundFrame >= 0 and roundFrame <= 1, "the round clock starts at the fight")
    -- The clock runs on the battle's step: a frame of slow motion or of a time stop counts less
    -- than one, never more (wait(59) resumes 60 frames on).
    wait(59)
    local counted = getRoundFrame() - roundFrame
    check(counted > 0 and counted <= 60, "the round clock counts up, at most a frame a frame")
    check(not isBattlePaused(), "the demo battle is not paused")
    log("demo: stage " .. getStageName() .. ", " .. getCharacterName(1) .. " against " ..
        getCharacterName(2) .. ", health at the fight " .. health1 .. " / " .. health2)
    check(health1 > 0 and health2 > 0, "both demo fighters are in the battle with health")
    log("demo: actions at the fight " .. getAction(1) .. " / " .. getAction(2))
    -- Both computer sides fight: each lands a blow before the demo's 1800 frames run out. A
    -- fall is kept once seen, as a fighter at rest wins back the part of a blow it may recover.
    -- Until the demo ends both stay between the stage's barriers at x = -7.4 and 7.4. Whether
    -- one of them throws a projectile depends on the fighters the draw picks and on the
    -- computer's chances, so the log says so but nothing hangs on it (the projectile is tested
    -- with its fighters fixed, in the computer opponent's demo battle test).
    local projectileMoves = { FIREBALL = true, SUPER_PROJECTILE = true }
    local thrown = nil
    local outside = nil
    -- A projectile move counts once it has run past its launch (frame 10 of the fireball, 12 of
    -- the super): one cut short by a blow threw nothing.
    local projectileMoveFrames = { 0, 0 }
    -- Only while the fight runs: once the battle is over its fighters are gone.
    local function watchFight()
        if not isFight() then return end
        for player = 1, 2 do
            local action = getAction(player)
            if projectileMoves[action] then
                projectileMoveFrames[player] = projectileMoveFrames[player] + 1
                if thrown == nil and projectileMoveFrames[player] > 13 then
                    thrown = player .. " " .. action
                end
            else
                projectileMoveFrames[player] = 0
            end
            local x = getCharacterX(player)
            if outside == nil and (x <= -7.4 or x >= 7.4) then
                outside = player .. " at " .. x
            end
        end
    end
    local lowest = { health1, health2 }
    local hurtFrames = waitFor("both fighters hurt", 1800, function()
        watchFight()
        for player = 1, 2 do
            local health = getCharacterHealth(player)
            if health < lowest[player] then lowest[player] = health end
        end
        return lowest[1] < health1 and lowest[2] < health2
    end)
    log("demo: lowest health since the fight " .. lowest[1] .. " / " .. lowest[2])
    -- The cockpit shows each fighter's vitality ("1p.hud.vital", "2p.hud.vital": the eased bar,
    -- 0..1): now that both have fallen, whenever a fighter's health has held for ten frames the
    -- bar shows health / health at the fight, within 0.01. Each bar is checked at least once.
    local fightHealth = { health1, health2 }
    local lastHealth = { -1, -1 }
    local held = { 0, 0 }
    local barChecks = { 0, 0 }
    local barFrames = waitFor("the cockpit's bars checked", 1500, function()
        watchFight()
        for player = 1, 2 do
            local health = getCharacterHealth(player)
            if health == lastHealth[player] then held[player] = held[player] + 1
            else held[player], lastHealth[player] = 0, health end
            local shown = getValueFloat(player .. "p.hud.vital")
            if held[player] >= 10 and shown ~= nil then
                local expected = health / fightHealth[player]
                check(math.abs(shown - expected) <= 0.01, "player " .. player .. "'s bar shows " ..
                      shown .. " for health " .. health .. " of " .. fightHealth[player])
                barChecks[player] = barChecks[player] + 1
            end
        end
        return barChecks[1] > 0 and barChecks[2] > 0
    end)
    -- The cockpit's zoruv combo gauges ("1p.hud.revenge", "2p.hud.revenge": the gauge's target,
    -- 0..1) follow each fighter's revenge gauge within a frame: for a second, every frame each
    -- one equals the fighter's revenge of this frame or of the frame before.
    local lastRevenge = { getCharacterRevenge(1), getCharacterRevenge(2) }
    local revengeChecks = 0
    local revengeFrames = waitFor("the zoruv gauges followed for a second", 70, function()
        watchFight()
        for player = 1, 2 do
            local revenge = getCharacterRevenge(player)
            local shown = getValueFloat(player .. "p.hud.revenge")
            check(shown ~= nil, "player " .. player .. "'s zoruv gauge is in the cockpit")
            if shown ~= nil and revenge >= 0 then
                local near = math.abs(shown - math.min(revenge, 1)) <= 1e-4 or
                             math.abs(shown - math.min(lastRevenge[player], 1)) <= 1e-4
                check(near, "player " .. player .. "'s zoruv gauge shows " .. shown ..
                      " for revenge " .. revenge .. " (before: " .. lastRevenge[player] .. ")")
            end
            lastRevenge[player] = revenge
        end
        revengeChecks = revengeChecks + 1
        return revengeChecks >= 60
    end)
    log("demo: zoruv gauges at " .. tostring(getValueFloat("1p.hud.revenge")) .. " / " ..
        tostring(getValueFloat("2p.hud.revenge")))
    local fightFrames = 60 + hurtFrames + barFrames + revengeFrames
    local fightSeconds = getTime() - fightTime
    log(string.format("demo: the fight ran %d frames in %.3f s, %.0f frames a second", fightFrames,
                      fightSeconds, fightFrames / math.max(fightSeconds, 1e-6)))
    waitFor("the demo's end", 2400, function()
        watchFight()
        return getEvent() ~= "DemoBattle"
    end)
    log("demo: projectile move by " .. tostring(thrown))
    check(outside == nil, "both fighters stay between the barriers (" .. tostring(outside) .. ")")
    waitFor("the logos again", 20000, sceneIs("LogoTarsil"))
]])

registerSuite("demo", { "attract_loop" })
