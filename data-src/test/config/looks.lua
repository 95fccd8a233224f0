-- Drawn versus battles for looking at the fighters' looks; each writes its picture to the working
-- folder. The suite needs a drawn game and the test-only table:
--   xkvviird -runsuite looks --window --dev-harness --unthrottled --frames 20000
-- It takes the road suite's steps.
--
-- "looks_charge_glow": player against player, both sides on harness pads. WOJ's armored rush (a
-- punch five times within 24 frames) absorbs DEQ's fireball (back held 45 frames, then forward
-- and a punch): the rush's cancel box meeting the projectile plays the absorbing fighter's variant
-- 310, which raises the signal 310, whose blue glow WOJ holds; "looks_glow.png" shows it.
-- "looks_outline": computer against computer, WOJ in colour 10, which the fighter draws with its
-- outline, against DEQ in colour 0. The fight's first frame lands as "looks_fight.png".

-- The charge glow's tint while WOJ holds it: the glow tints toward (0.2, 0.4, 1) and (0.3, 0.5, 1),
-- a hit's blue tint (0.4, 0.6, 1) is not it.
function looksGlowShown(player)
    local fade = getValueString(player .. "p.fade")
    local r, g, b, strength = string.match(fade, "(%S+) (%S+) (%S+) (%S+)")
    return r ~= nil and tonumber(b) > 0.99 and tonumber(r) < 0.35 and tonumber(strength) > 0
end

registerTest("looks_charge_glow", [[
    check(dev ~= nil, "the game was started with --dev-harness")
    -- Versus (the top list's second entry), player against player (its first), started with
    -- the page's rounds and time (four steps down to the start).
    roadMenuReady(0)
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    roadMenuReady(2)
    roadPress("PAD_A_CROSS")
    roadMenuReady(3)
    for _ = 1, 4 do roadPress("PAD_LSTICK_DOWN") end
    roadPress("PAD_A_CROSS")
    roadWaitFor("the versus mode", 600, function() return getEvent() == "VSMode" end)
    -- Each player claims a side with start; player 1 goes from "MAV" to "WOJ", player 2 takes
    -- "DEQ", where its cursor starts.
    roadCharaSelectReady()
    input("PAD_START", 10, 4)
    roadPress2("PAD_START")
    roadWaitFor("player 2's side", 60, function() return getValueInt("chara.joined") == 2 end)
    wait(30)
    for _ = 1, 7 do roadPress("PAD_LSTICK_RIGHT") end
    roadPress("PAD_A_CROSS")
    roadCharaSelectDress(1, roadPress, 0, 0, 0, 0, 0)
    roadPress2("PAD_A_CROSS")
    roadCharaSelectDress(2, roadPress2, 0, 0, 0, 0, 0)
    roadStageSelectReady()
    roadPress("PAD_A_CROSS")
    roadWaitFor("the battle", 6000, roadSceneIs("Battle"))
    roadWaitFor("the fight", 6000, function() return getBattleFlow() == "FIGHT" end)
    checkEq(getCharacterName(1), "WOJ", "player 1 fights with WOJ")
    checkEq(getCharacterName(2), "DEQ", "player 2 fights with DEQ")
    -- Each try: DEQ charges crouched (down and back, its back to the right) and throws the
    -- fireball; WOJ mashes a punch into its armored rush, a little later each try, until one
    -- rush's cancel window (its frames 10 to 22) meets the ball in flight.
    local shown = false
    for try = 0, 11 do
        log("looks: try " .. try .. " at distance " .. getDistance())
        pad2({ "PAD_LSTICK_RIGHT", "PAD_LSTICK_DOWN" }, 50, 0)
        pad2("PAD_LSTICK_LEFT", 2, 0)
        pad2({ "PAD_LSTICK_LEFT", "PAD_X_SQUARE" }, 2, 0)
        wait(4 * (try % 6) + 4)
        for _ = 1, 5 do input("PAD_Y_TRIANGLE", 1, 1) end
        for _ = 1, 40 do
            if looksGlowShown(1) then shown = true break end
            wait(1)
        end
        log("looks: WOJ " .. getAction(1) .. ", DEQ " .. getAction(2))
        if shown then break end
        wait(40)
    end
    check(shown, "WOJ's rush absorbed the fireball and holds the charge glow")
    if shown then
        -- Ten frames on, the glow has reached the colour it holds.
        wait(10)
        log("looks: WOJ's colour fade " .. getValueString("1p.fade"))
        local ok, why = dev.screenshot("looks_glow.png")
        check(ok, tostring(why))
        wait(3)
    end
    -- Paused and left through the menu: the next test starts on the main menu, its cursor on
    -- versus.
    roadPauseFight()
    roadPauseChooseConfirmed(4, "ID_DLG_2000")
    roadWaitFor("the main menu", 1200, roadSceneIs("MainMenu"))
]])

registerTest("looks_outline", [[
    check(dev ~= nil, "the game was started with --dev-harness")
    -- Versus (the top list's cursor is on it, as the glow test left it), computer against
    -- computer (its third entry, two below player against player, which the page remembers),
    -- started.
    roadMenuReady(0)
    roadPress("PAD_A_CROSS")
    roadMenuReady(2)
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    roadMenuReady(5)
    for _ = 1, 4 do roadPress("PAD_LSTICK_DOWN") end
    roadPress("PAD_A_CROSS")
    roadWaitFor("the versus mode", 600, function() return getEvent() == "VSMode" end)
    -- One pad chooses both sides: "WOJ" in colour 10 on the left, then "DEQ" on the right.
    roadCharaSelectReady()
    for _ = 1, 7 do roadPress("PAD_LSTICK_RIGHT") end
    roadPress("PAD_A_CROSS")
    roadCharaSelectDress(1, roadPress, 0, 10, 0, 0, 0)
    roadPress("PAD_A_CROSS")
    roadCharaSelectDress(2, roadPress, 0, 0, 0, 0, 0)
    roadStageSelectReady()
    roadPress("PAD_A_CROSS")
    roadWaitFor("the battle", 6000, roadSceneIs("Battle"))
    checkEq(getValueInt("1p.setup.2"), 10, "the left side fights in colour 10")
    checkEq(getValueInt("2p.setup.2"), 0, "the right side fights in colour 0")
    roadWaitFor("the fight", 6000, function() return getBattleFlow() == "FIGHT" end)
    local ok, why = dev.screenshot("looks_fight.png")
    check(ok, tostring(why))
    wait(3)
]])

registerSuite("looks", { "title_to_menu", "looks_charge_glow", "looks_outline" })
