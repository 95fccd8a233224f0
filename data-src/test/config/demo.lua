-- The attract loop as a new user sees it, run headless: the logos lead to the title, the title
-- (left alone) to a computer-versus-computer demo battle, and the demo back to the logos.
-- xkvviird -runsuite demo
-- Every wait has a frame cap, so a stall fails the run instead of holding it.

-- Waits until cond() holds, at most cap frames; a stall fails the test and ends it.
function demoWaitFor(what, cap, cond)
    for _ = 1, cap do
        if cond() then
            log("demo: " .. what)
            return
        end
        wait(1)
    end
    check(false, "timed out waiting for " .. what)
    error("demo: no " .. what .. " within " .. cap .. " frames")
end

function demoSceneIs(name)
    return function() return getEvent() == name end
end

registerTest("attract_loop", [[
    local waitFor, sceneIs = demoWaitFor, demoSceneIs
    waitFor("the title", 1500, sceneIs("Title"))
    waitFor("the demo battle", 1200, sceneIs("DemoBattle"))
    waitFor("the fight", 1200, function() return getBattleFlow() == "FIGHT" end)
    check(isFight(), "the battle reports its fight")
    check(not isBattlePaused(), "the demo battle is not paused")
    local health1 = getCharacterHealth(1)
    local health2 = getCharacterHealth(2)
    log("demo: stage " .. getStageName() .. ", health at the fight " .. health1 .. " / " .. health2)
    check(health1 >= 0 and health2 >= 0, "both demo fighters are in the battle")
    log("demo: actions at the fight " .. getAction(1) .. " / " .. getAction(2))
    -- Hits are not applied yet, so the demo does not wait for a fall in health.
    waitFor("the logos again", 2400, sceneIs("LogoTarsil"))
]])

registerSuite("demo", { "attract_loop" })
