-- The option screens that act on the devices, over two starts on one home:
--   xkvviird --window --dev-harness -runsuite options_devices        the controller page moves
--                                                                     the pad's light punch
--   xkvviird --window --dev-harness -runsuite options_devices_again  the key file gives it back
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
    optionsPress("PAD_LSTICK_DOWN", 4)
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
]])

registerSuite("options_devices", { "devices_set" })
