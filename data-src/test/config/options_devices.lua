-- The option screens that act on the devices, over two starts on one home:
--   xkvviird --window --dev-harness -runsuite options_devices        the controller page moves
--                                                                     the pad's light punch, the
--                                                                     graphics page goes to
--                                                                     1024 x 768, the video page
--                                                                     to 1280 x 720 videos
--   xkvviird --window --dev-harness -runsuite options_devices_again  the key file, the
--                                                                     configuration and the save
--                                                                     data give it back
-- Each screen is written as a picture (test/devices_*.png) where the dev table is there.

function devicesShot(name)
    if dev ~= nil and dev.screenshot ~= nil then
        dev.screenshot("test/devices_" .. name .. ".png")
        wait(2)
    else
        log("options_devices: no dev table for the picture " .. name)
    end
end

registerTest("devices_set", [[
    roadWaitFor("the title", 6000, function() return getEvent() == "Title" end, 20)
    wait(60)
    input("PAD_START", 3, 2)
    roadWaitFor("the question to create the save data", 600,
                function() return getValueString("dialog") == "ID_DLG_0002" end)
    input("PAD_LSTICK_UP", 2, 2)
    input("PAD_A_CROSS", 2, 2)
    roadWaitFor("the main menu", 3000, function() return getEvent() == "MainMenu" end)
    roadMenuReady(0)
    -- Keyboard 1's light punch is its default key, '9'.
    checkEq(optionsValue("keyconfig.0.16"), 57, "keyboard 1's light punch")
    optionsPress("PAD_LSTICK_DOWN", 6)
    optionsPress("PAD_A_CROSS")
    roadWaitFor("the options", 1200, function() return getEvent() == "Option" end)
    optionsOn("MENU")
    -- The controller is the fifth item.
    optionsMenuRow(4)
    optionsPress("PAD_A_CROSS")
    optionsOn("CONTROLLER")
    devicesShot("controller")
    -- Light punch, then the assignment's wait: no key comes, so it ends after its 15 seconds
    -- and nothing changed.
    optionsPress("PAD_LSTICK_DOWN", 6)
    optionsPress("PAD_A_CROSS")
    roadWaitFor("the assignment's question", 600,
                function() return getValueString("dialog") == "ID_DLG_ASSIGNKEY" end)
    devicesShot("controller_assign")
    roadWaitFor("the end of the wait", 1200, function() return getValueString("dialog") == "" end)
    checkEq(optionsValue("keyconfig.0.16"), 57, "keyboard 1's light punch after the wait")
    -- The second keyboard record is shown with RIGHT; CANCEL leaves with the layout complete.
    wait(30)
    optionsPress("PAD_LSTICK_RIGHT")
    devicesShot("controller_second")
    optionsPress("PAD_B_CIRCLE")
    optionsOn("MENU")
    -- The graphics page, one row below.
    optionsPress("PAD_LSTICK_DOWN")
    optionsPress("PAD_A_CROSS")
    optionsOn("GFX")
    checkEq(optionsValue("gfx.width"), 1280, "the width before")
    checkEq(optionsValue("gfx.vsync"), 1, "vertical sync before")
    devicesShot("gfx")
    -- The cursor starts on the resolution: one size smaller, and vertical sync off. Both only
    -- wait for the confirmation.
    optionsPress("PAD_LSTICK_LEFT")
    optionsPress("PAD_LSTICK_DOWN")
    optionsPress("PAD_LSTICK_LEFT")
    checkEq(optionsValue("gfx.width"), 1280, "the width while pending")
    devicesShot("gfx_pending")
    -- Confirmed: the device goes to 1024 x 768 at once and asks; unanswered, the question gives
    -- up after its 15 seconds and the old mode comes back.
    optionsPress("PAD_A_CROSS")
    roadWaitFor("the keep-or-revert question", 600,
                function() return getValueString("dialog") == "ID_DLG_DEVICECHANGE" end)
    checkEq(optionsValue("gfx.width"), 1024, "the width asked about")
    checkEq(optionsValue("gfx.height"), 768, "the height asked about")
    checkEq(optionsValue("gfx.vsync"), 0, "vertical sync asked about")
    wait(30)
    devicesShot("gfx_question")
    roadWaitFor("the question's end", 1200, function() return getValueString("dialog") == "" end)
    wait(20)
    checkEq(optionsValue("gfx.width"), 1280, "the width after the time-out")
    checkEq(optionsValue("gfx.height"), 720, "the height after the time-out")
    checkEq(optionsValue("gfx.vsync"), 1, "vertical sync after the time-out")
    checkEq(getValueString("option.scene"), "GFX", "the page stays after the time-out")
    -- Again with 4 samples (the anti-aliasing list is none, 2x, 4x), and kept with "yes" (the
    -- question's cursor starts on "no"): the page closes.
    optionsPress("PAD_LSTICK_UP")
    optionsPress("PAD_LSTICK_LEFT")
    optionsPress("PAD_LSTICK_DOWN")
    optionsPress("PAD_LSTICK_LEFT")
    optionsPress("PAD_LSTICK_DOWN", 2)
    optionsPress("PAD_LSTICK_RIGHT", 2)
    devicesShot("gfx_pending_4x")
    optionsPress("PAD_A_CROSS")
    roadWaitFor("the question again", 600,
                function() return getValueString("dialog") == "ID_DLG_DEVICECHANGE" end)
    wait(30)
    input("PAD_LSTICK_UP", 2, 2)
    wait(10)
    input("PAD_A_CROSS", 2, 2)
    roadWaitFor("the answer", 600, function() return getValueString("dialog") == "" end)
    optionsOn("MENU")
    checkEq(optionsValue("gfx.width"), 1024, "the kept width")
    checkEq(optionsValue("gfx.height"), 768, "the kept height")
    checkEq(optionsValue("gfx.vsync"), 0, "vertical sync kept off")
    checkEq(optionsValue("gfx.samples"), 4, "the kept samples")
    devicesShot("menu_1024")
    -- Back on the controller page: the harness's pad is listed after the two keyboard records.
    -- Its light punch is its X button (bit 19); the right bumper (bit 21) takes it, over the
    -- heavy punch it gave.
    checkEq(optionsValue("keyconfig.2.16"), 19, "the pad's light punch before")
    checkEq(optionsValue("keyconfig.2.1024"), 21, "the pad's heavy punch before")
    optionsPress("PAD_LSTICK_UP")
    optionsPress("PAD_A_CROSS")
    optionsOn("CONTROLLER")
    optionsPress("PAD_LSTICK_RIGHT", 2)
    devicesShot("controller_pad")
    optionsPress("PAD_LSTICK_DOWN", 6)
    optionsPress("PAD_A_CROSS")
    roadWaitFor("the assignment's question on the pad", 600,
                function() return getValueString("dialog") == "ID_DLG_ASSIGNKEY" end)
    wait(20)
    input("PAD_RIGHT_BUMPER", 2, 2)
    roadWaitFor("the question to take a button in use", 600,
                function() return getValueString("dialog") == "ID_DLG_REPLACE_KEY" end)
    wait(30)
    devicesShot("controller_replace")
    input("PAD_LSTICK_UP", 2, 2)
    wait(10)
    input("PAD_A_CROSS", 2, 2)
    roadWaitFor("the answer to take it", 600, function() return getValueString("dialog") == "" end)
    wait(30)
    devicesShot("controller_pad_moved")
    -- The live list takes the page's list when the page goes.
    optionsPress("PAD_B_CIRCLE")
    optionsOn("MENU")
    checkEq(optionsValue("keyconfig.2.16"), 21, "the pad's light punch on the right bumper")
    checkEq(optionsValue("keyconfig.2.1024"), -1, "the heavy punch gave its button up")
    -- The video-upload page, the row below the graphics: the video size from 640 x 360 to
    -- 1280 x 720, then the account reset asked and answered yes (the question's cursor starts
    -- on "no"); the size stays.
    optionsMenuRow(6)
    optionsPress("PAD_A_CROSS")
    optionsOn("YOUTUBE")
    checkEq(optionsValue("option.youtube.size"), 1, "the video size before")
    devicesShot("youtube")
    optionsPress("PAD_LSTICK_RIGHT")
    checkEq(optionsValue("option.youtube.size"), 2, "video: 1280 x 720")
    optionsPress("PAD_LSTICK_DOWN")
    optionsPress("PAD_A_CROSS")
    roadWaitFor("the account reset's question", 600,
                function() return getValueString("dialog") == "ID_DLG_YT_RESET_TOKEN" end)
    wait(30)
    devicesShot("youtube_reset")
    input("PAD_LSTICK_UP", 2, 2)
    wait(10)
    input("PAD_A_CROSS", 2, 2)
    roadWaitFor("the reset's answer", 600, function() return getValueString("dialog") == "" end)
    -- The closing window holds the pads a little longer.
    wait(30)
    checkEq(optionsValue("option.youtube.linked"), 0, "no account linked after the reset")
    checkEq(optionsValue("option.youtube.size"), 2, "the video size after the reset")
    optionsPress("PAD_B_CIRCLE")
    optionsOn("MENU")
    -- Out of the options and into a battle against the computer at 1024 x 768: the right bumper
    -- punches, the X button no longer does.
    optionsPress("PAD_B_CIRCLE")
    roadWaitFor("the main menu", 1200, function() return getEvent() == "MainMenu" end)
    roadVersusOneRoundAgainstComputer()
    roadCharaSelectBothSides()
    roadStageSelectReady()
    roadPress("PAD_A_CROSS")
    roadWaitFor("the battle", 6000, roadSceneIs("Battle"))
    roadWaitFor("the fight", 6000, function() return getBattleFlow() == "FIGHT" end)
    log("options_devices: " .. getCharacterName(1) .. " against " .. getCharacterName(2))
    wait(20)
    -- Each button is pressed while player 1 stands free (the computer may be hitting them),
    -- up to `times` times; what player 1 does in the 20 frames after is logged.
    local function punches(button, times)
        for _ = 1, times do
            roadWaitFor("player 1 standing", 600, function() return getAction(1) == "STAND" end)
            local seen = {}
            input(button, 2, 0)
            for _ = 1, 20 do
                seen[getAction(1)] = true
                wait(1)
            end
            local names = {}
            for name in pairs(seen) do names[#names + 1] = name end
            table.sort(names)
            log("options_devices: after " .. button .. ": " .. table.concat(names, " "))
            if seen.JAB then return true end
            wait(10)
        end
        return false
    end
    check(not punches("PAD_X_SQUARE", 2), "the old button does not punch")
    check(punches("PAD_RIGHT_BUMPER", 5), "the new button punches")
    devicesShot("battle_1024")
]])

registerTest("devices_kept", [[
    roadWaitFor("the title", 6000, function() return getEvent() == "Title" end, 20)
    wait(60)
    -- The window opens at the kept size, before any menu.
    checkEq(optionsValue("gfx.width"), 1024, "the kept width at the start")
    checkEq(optionsValue("gfx.height"), 768, "the kept height at the start")
    checkEq(optionsValue("gfx.vsync"), 0, "vertical sync kept off at the start")
    checkEq(optionsValue("gfx.samples"), 4, "the kept samples at the start")
    devicesShot("again_title")
    input("PAD_START", 3, 2)
    roadWaitFor("the main menu", 3000, function() return getEvent() == "MainMenu" end)
    roadMenuReady(0)
    -- The key file gives the pad's layout back.
    checkEq(optionsValue("keyconfig.2.16"), 21, "the pad's light punch on the right bumper")
    checkEq(optionsValue("keyconfig.2.1024"), -1, "the heavy punch still without a button")
    checkEq(optionsValue("keyconfig.0.16"), 57, "keyboard 1's light punch unchanged")
    -- The save data gives the video size back.
    checkEq(optionsValue("option.youtube.size"), 2, "the kept video size")
]])

registerSuite("options_devices", { "devices_set" })
registerSuite("options_devices_again", { "devices_kept" })
