-- The options as a player sets them and finds them again, over two starts on one home:
--   xkvviird --window --dev-harness -runsuite options        the first start: every screen of
--                                                            the options is used with the pad
--   xkvviird --window --dev-harness -runsuite options_again  the next start: all of it is kept
-- Each screen is written as a picture (test/options_*.png) where the dev table is there.

-- A picture of the next frame, where the game was started with the dev table.
function optionsShot(name)
    if dev ~= nil and dev.screenshot ~= nil then
        dev.screenshot("test/options_" .. name .. ".png")
        wait(2)
    else
        log("options: no dev table for the picture " .. name)
    end
end

function optionsScreenIs(name)
    return function() return getValueString("option.scene") == name end
end

-- One press, then time for the screen to take it (the option screens fade for 12 frames).
function optionsPress(name, times)
    for _ = 1, times or 1 do input(name, 2, 4) end
end

-- A screen of the options is shown once it has faded in.
function optionsOn(name)
    roadWaitFor("the option screen " .. name, 1200, optionsScreenIs(name))
    wait(20)
end

function optionsValue(name)
    return math.floor(getValue(name) + 0.5)
end

-- The option menu opens on the row of the main menu's last choice (both keep their cursor in
-- one word): the cursor goes down to the given row first.
function optionsMenuRow(row)
    for _ = 1, 8 do
        if optionsValue("option.menu.row") == row then return end
        optionsPress("PAD_LSTICK_DOWN")
    end
    checkEq(optionsValue("option.menu.row"), row, "the option menu's row")
end

registerTest("options_set", [[
    roadWaitFor("the title", 6000, function() return getEvent() == "Title" end, 20)
    wait(60)
    input("PAD_START", 3, 2)
    roadWaitFor("the question to create the save data", 600,
                function() return getValueString("dialog") == "ID_DLG_0002" end)
    input("PAD_LSTICK_UP", 2, 2)
    input("PAD_A_CROSS", 2, 2)
    roadWaitFor("the main menu", 3000, function() return getEvent() == "MainMenu" end)
    roadMenuReady(0)
    -- The options are the seventh item of the top list.
    optionsPress("PAD_LSTICK_DOWN", 6)
    optionsPress("PAD_A_CROSS")
    roadWaitFor("the options", 1200, function() return getEvent() == "Option" end)
    optionsOn("MENU")
    optionsMenuRow(0)
    optionsShot("menu")
    -- Sound: the music from level 7 down to 2, the sound effects up to 9.
    optionsPress("PAD_A_CROSS")
    optionsOn("SOUND")
    optionsPress("PAD_LSTICK_LEFT", 5)
    optionsPress("PAD_LSTICK_DOWN")
    optionsPress("PAD_LSTICK_RIGHT", 2)
    checkEq(optionsValue("option.sound.0"), 2, "the music level")
    checkEq(optionsValue("option.sound.1"), 9, "the sound effect level")
    checkEq(string.format("%.1f", getValue("audio.category.0")), "0.3", "the music is quieter at once")
    checkEq(string.format("%.1f", getValue("audio.category.1")), "1.0", "the effects are louder at once")
    optionsShot("sound")
    -- On to the voices: every fighter in Japanese.
    optionsPress("PAD_LSTICK_DOWN", 5)
    optionsPress("PAD_A_CROSS")
    optionsOn("VOICE")
    optionsPress("PAD_LSTICK_DOWN")
    optionsPress("PAD_LSTICK_LEFT")
    checkEq(optionsValue("option.voice.1"), 0, "the fighter voice mode")
    optionsShot("voice")
    optionsPress("PAD_B_CIRCLE")
    optionsOn("SOUND")
    optionsPress("PAD_B_CIRCLE")
    optionsOn("MENU")
    -- Display: brightness 7, seen at once; on to the HUD position and its second preset.
    optionsPress("PAD_LSTICK_DOWN")
    optionsPress("PAD_A_CROSS")
    optionsOn("DISPLAY")
    optionsPress("PAD_LSTICK_RIGHT", 3)
    checkEq(optionsValue("option.display.0"), 7, "the brightness level")
    checkEq(string.format("%.2f", getValueFloat("option.gamma")), "0.88", "the gamma at once")
    optionsShot("display")
    optionsPress("PAD_LSTICK_DOWN", 6)
    optionsPress("PAD_A_CROSS")
    optionsOn("HUD")
    optionsShot("hud_default")
    optionsPress("PAD_Y_TRIANGLE")
    checkEq(optionsValue("option.hud.x"), -20, "the preset's X")
    checkEq(optionsValue("option.hud.y"), 40, "the preset's Y")
    checkEq(optionsValue("option.hud.z"), -60, "the preset's Z")
    optionsShot("hud_preset")
    optionsPress("PAD_B_CIRCLE")
    optionsOn("DISPLAY_FROM_HUD")
    optionsPress("PAD_B_CIRCLE")
    optionsOn("MENU")
    -- The data entry fades and comes back.
    optionsPress("PAD_LSTICK_DOWN")
    optionsPress("PAD_A_CROSS")
    optionsOn("DATA")
    optionsShot("data")
    optionsOn("MENU")
    -- The edition switch, confirmed: the earlier edition goes off.
    local flags = optionsValue("option.flags")
    optionsPress("PAD_LSTICK_DOWN")
    optionsPress("PAD_A_CROSS")
    roadWaitFor("the edition question", 600,
                function() return getValueString("dialog") == "ID_TU3_DLG_0600" end)
    optionsShot("edition")
    -- The window takes no press before it has opened; its cursor starts on "yes".
    wait(30)
    input("PAD_A_CROSS", 2, 2)
    roadWaitFor("the answer", 600, function() return getValueString("dialog") == "" end)
    -- The closing window holds the pads a little longer.
    wait(30)
    checkEq(optionsValue("option.flags"), flags + 4, "the earlier edition is off")
    -- Leaving: the main menu saves what changed.
    optionsPress("PAD_B_CIRCLE")
    roadWaitFor("the main menu", 1200, function() return getEvent() == "MainMenu" end)
    roadMenuReady(0)
    checkEq(getValueInt("save.state"), 2, "the entry save ran")
    checkEq(optionsValue("option.sound.0"), 2, "the game's options took the music level")
    checkEq(optionsValue("option.hud.x"), -20, "the game's options took the HUD position")
    -- A versus battle against the computer: its cockpit sits where the options put it, and
    -- player 1's fighter speaks Japanese.
    roadVersusOneRoundAgainstComputer()
    roadCharaSelectBothSides()
    roadStageSelectReady()
    roadPress("PAD_A_CROSS")
    roadWaitFor("the battle", 6000, roadSceneIs("Battle"))
    roadWaitFor("the fight", 6000, function() return getBattleFlow() == "FIGHT" end)
    checkEq(getValueInt("1p.setup.5"), 0, "player 1's fighter voice flag")
    wait(30)
    optionsShot("battle_moved")
]])

registerTest("options_kept", [[
    roadWaitFor("the title", 6000, function() return getEvent() == "Title" end, 20)
    wait(60)
    input("PAD_START", 3, 2)
    -- The title loads the save data and applies its options before the main menu comes.
    roadWaitFor("the main menu", 3000, function() return getEvent() == "MainMenu" end)
    checkEq(string.format("%.2f", getValueFloat("option.gamma")), "0.88", "the loaded gamma")
    checkEq(string.format("%.1f", getValue("audio.category.0")), "0.3", "the loaded music level")
    checkEq(optionsValue("option.sound.0"), 2, "the music level")
    checkEq(optionsValue("option.sound.1"), 9, "the sound effect level")
    checkEq(optionsValue("option.voice.1"), 0, "the fighter voice mode")
    checkEq(optionsValue("option.display.0"), 7, "the brightness level")
    checkEq(optionsValue("option.hud.x"), -20, "the HUD position's X")
    checkEq(optionsValue("option.hud.y"), 40, "the HUD position's Y")
    checkEq(optionsValue("option.hud.z"), -60, "the HUD position's Z")
    checkEq(optionsValue("option.flags"), 4, "the earlier edition stays off")
]])

registerSuite("options", { "options_set" })
registerSuite("options_again", { "options_kept" })
