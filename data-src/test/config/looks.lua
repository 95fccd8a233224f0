-- A drawn versus battle for looking at the fighters' looks: computer against computer, WOJ in
-- colour 10, which the fighter draws with its outline, against DEQ in colour 0. The fight's
-- first frame lands in the working folder as "looks_fight.png". The suite needs a drawn game and
-- the test-only table:
--   xkvviird -runsuite looks --window --dev-harness --unthrottled --frames 20000
-- It takes the road suite's steps.

registerTest("looks_outline", [[
    check(dev ~= nil, "the game was started with --dev-harness")
    -- Versus (the top list's second entry), computer against computer (its third), started.
    roadMenuReady(0)
    roadPress("PAD_LSTICK_DOWN")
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

registerSuite("looks", { "title_to_menu", "looks_outline" })
