-- The boot and the marks drawn over every screen, as a player meets them:
--   xkvviird --window --dev-harness -runsuite boot
-- The boot leads to the first logo once its fonts are in; the main menu shows the edition logo
-- of the latest edition in its corner, the training's move list shows it in its own place and
-- fades it out on leaving; a training with fight requests shows the network icon at the bottom
-- centre while its lobby is open, and none once fight requests are off. Each picture is written
-- beside the run (boot_*.png) for a person to look at. Uses the road suite's helpers.

registerTest("boot_to_logos", [[
    -- Before the boot has a scene each question writes a line: asked every 20 frames.
    roadWaitFor("the first logo", 6000, function() return getEvent() == "LogoTarsil" end, 20)
    checkEq(getValueInt("boot.fonts"), 1, "the boot left with its fonts ready")
    checkEq(getValueInt("boot.step"), 0, "the boot's chain ran to its end")
]])

-- The opening after the logos: the latest edition's movie (the default), cut short by START a
-- second into it, and the title follows.
registerTest("opening_start_skip", [[
    roadWaitFor("the opening", 3000, function() return getEvent() == "Opening" end)
    checkEq(getValueString("movie.path"), "movie\\opening\\opening.wmv", "the opening's movie")
    wait(59)
    dev.screenshot("boot_opening.png")
    check(getEvent() == "Opening", "the opening still plays after a second")
    input("PAD_START", 3, 2)
    -- Its 30-frame fade, then the title: well before the movie's own end (two more seconds).
    local frames = 0
    while getEvent() ~= "Title" and frames < 100 do
        wait(0)
        frames = frames + 1
    end
    log("boot: the title " .. frames .. " frames after START")
    check(frames <= 60, "START ended the opening")
]])

registerTest("menu_edition_mark", [[
    roadMenuReady(0)
    -- The mark fades in over a quarter of a second.
    wait(30)
    checkEq(getValueString("edition.call"), "SetVRIM", "the latest edition's logo (the default)")
    checkEq(getValueInt("edition.type"), 0, "in the menus' corner")
    dev.screenshot("boot_edition.png")
    wait(2)
]])

-- The training's pause menu, its fifth item: the move list shows the logo in its own place
-- (type 1); leaving the list fades it out.
registerTest("training_command_list_edition", [[
    roadMenuReady(0)
    for _ = 1, 4 do roadPress("PAD_LSTICK_DOWN") end
    roadPress("PAD_A_CROSS")
    roadMenuReady(7)
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    roadTrainingToFight()
    roadPauseFight()
    roadTrainingChoose(4)
    -- The list asks for a fighter first, in its window (the training menu's panel 3).
    roadWaitFor("the command list or its fighter window", 1200, function()
        return getValueInt("pause.focus") == 3 or getValueInt("pause.list.step") == 0
    end)
    local asked = getValueInt("pause.focus") == 3
    if asked then
        wait(10)
        roadPress("PAD_A_CROSS")
    end
    roadWaitFor("the command list", 1200, function() return getValueInt("pause.list.step") == 0 end)
    wait(30)
    checkEq(getValueInt("edition.type"), 1, "the move list's place")
    dev.screenshot("boot_command_list.png")
    wait(2)
    roadPress("PAD_B_CIRCLE")
    if asked then
        roadWaitFor("the fighter-select window again", 120, function()
            return getValueInt("pause.focus") == 3
        end)
        wait(15)
        roadPress("PAD_B_CIRCLE")
    end
    roadWaitFor("the pause menu again", 240, function() return getValueInt("pause.focus") == 0 end)
    wait(30)
    dev.screenshot("boot_command_list_left.png")
    wait(2)
    -- Out of the training: "exit" is the last item (fight requests off: "off_fight_req" is
    -- passed over).
    roadPauseChooseConfirmed(8, "ID_DLG_2000")
    roadWaitFor("the main menu", 1200, roadSceneIs("MainMenu"))
]])

-- Training with fight requests on (the training page's first row, one step right): the icon
-- while the lobby is open, none once the pause menu switched fight requests off.
registerTest("training_net_icon", [[
    -- Back on the top list, its cursor on training (as the last training left it).
    roadMenuReady(0)
    roadPress("PAD_A_CROSS")
    roadMenuReady(7)
    roadPress("PAD_LSTICK_RIGHT")
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    roadTrainingToFight()
    roadTrainingHosts()
    checkEq(getValueInt("neticon.state"), 1, "the icon of open fight requests")
    checkEq(getValueInt("neticon.y"), 756, "above the bottom of a wide screen")
    dev.screenshot("boot_net_icon.png")
    wait(2)
    roadPauseFight()
    roadPauseChooseConfirmed(8, "ID_DLG_1702")
    roadTrainingGoesOn()
    roadWaitFor("the lobby left", 60, function() return getValueInt("session.state") == 0 end)
    checkEq(getValueInt("neticon.state"), 0, "no icon with fight requests off")
    wait(10)
    dev.screenshot("boot_net_icon_off.png")
    wait(2)
    roadPauseFight()
    roadPauseChooseConfirmed(8, "ID_DLG_2000")
    roadWaitFor("the main menu", 1200, roadSceneIs("MainMenu"))
]])

registerSuite("boot", { "boot_to_logos", "opening_start_skip", "title_to_menu", "menu_edition_mark",
                        "training_command_list_edition", "training_net_icon" })
