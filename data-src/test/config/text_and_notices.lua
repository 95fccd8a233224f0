-- A line of text typed on the main menu, and the update notices, over two starts on one home
-- (test-only calls of the dev table: start the game with --window --dev-harness):
--   xkvviird -runsuite text_and_notices        the text entry, the index, a page, a first-time page
--   xkvviird -runsuite text_and_notices_again  the first-time page is not shown a second time

-- The name typed, with a character past U+FFFF (two UTF-16 units).
textName = "Zo\195\171 \240\159\165\138"

-- Until the software keyboard ends (its result 1 accepted, 2 cancelled) or the cap passes.
function textKeyboardResult(cap)
    local result = getValueInt("keyboard.result")
    for _ = 1, cap do
        if result == 1 or result == 2 then return result end
        wait(0)
        result = getValueInt("keyboard.result")
    end
    return result
end

function textShot(file)
    local ok, why = dev.screenshot(file)
    check(ok, tostring(why))
    wait(3)
end

-- The platform's gamepad overlay (big picture, PRELK_STEAM_BIG_PICTURE=1) takes the entry on a
-- letter grid of ten columns and four rows that the pads walk: the direction pad moves (wrapping),
-- A types the letter, START submits.
textOverlayGrid = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .-_"
textOverlayName = "ZOE 42"

function textOverlayType(word)
    local cursor = 0
    for i = 1, #word do
        local at = textOverlayGrid:find(word:sub(i, i), 1, true) - 1
        local rows = (math.floor(at / 10) - math.floor(cursor / 10)) % 4
        local columns = (at % 10 - cursor % 10) % 10
        for _ = 1, rows do input("PAD_DPAD_DOWN", 2, 4) end
        for _ = 1, columns do input("PAD_DPAD_RIGHT", 2, 4) end
        input("PAD_A_CROSS", 2, 4)
        cursor = at
    end
end

registerTest("text_entry", [[
    check(dev ~= nil, "the game was started with --dev-harness")
    roadMenuReady(0)
    check(dev.openTextInput("", 16), "the keyboard opens")
    roadWaitFor("the keyboard's field", 600, function() return getValueInt("keyboard.result") == 0 end)
    -- The field's movie loads behind the frames.
    wait(30)
    if getValueInt("keyboard.overlay") == 1 then
        log("text: the platform's gamepad overlay takes the entry")
        textOverlayType(textOverlayName)
        wait(10)
        textShot("text_overlay.png")
        input("PAD_START", 2, 4)
        checkEq(textKeyboardResult(300), 1, "the overlay's entry was accepted")
        checkEq(getValueString("keyboard.text"), textOverlayName, "the pads' letters came through")
        checkEq(getValueInt("keyboard.overlay"), 0, "the overlay is gone")
        return
    end
    check(dev.typeText(textName), "the text is typed")
    wait(10)
    textShot("text_field.png")
    -- Return decides (the pads would reach the menu below as well).
    check(dev.typeText("\r"))
    checkEq(textKeyboardResult(300), 1, "the entry was accepted")
    checkEq(getValueString("keyboard.text"), textName, "the typed text came through")
    wait(10)
    checkEq(getValueString("keyboard.text"), textName, "the text stays once the keyboard closed")
]])

registerTest("notices", [[
    check(dev ~= nil, "the game was started with --dev-harness")
    roadMenuReady(0)
    -- The index, then the third page chosen from it and paged once to the right.
    check(dev.showUpdateInfo(11, 0))
    roadWaitFor("the index", 600, function() return getValueInt("updateinfo.state") == 3 end)
    wait(20)
    textShot("notices_index.png")
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    roadWaitFor("the chosen page", 600, function()
        return getValueInt("updateinfo.state") == 3 and getValueInt("updateinfo.kind") == 2
    end)
    wait(20)
    roadPress("PAD_LSTICK_RIGHT")
    wait(20)
    textShot("notices_page.png")
    roadPress("PAD_B_CIRCLE")
    roadWaitFor("the page closed", 600, function() return getValueInt("updateinfo.state") == 0 end)
    checkEq(getValueInt("updateinfo.seen"), 0, "pages opened from the index are not first-time pages")
    -- The first-time page of kind 0: shown, marked seen, closed with decide.
    check(dev.showUpdateInfo(0, 1))
    roadWaitFor("the first-time page", 600, function() return getValueInt("updateinfo.state") == 3 end)
    checkEq(getValueInt("updateinfo.kind"), 0)
    checkEq(getValueInt("updateinfo.seen"), 1, "kind 0 is marked seen")
    wait(30)
    roadPress("PAD_A_CROSS")
    roadWaitFor("the first-time page closed", 600,
                function() return getValueInt("updateinfo.state") == 0 end)
    -- Back at the main menu after a visit to the versus select, its entry save writes the mask.
    roadVersusOneRoundAgainstComputer()
    roadCancelVersusSelect()
    roadMenuReady(0)
]])

registerTest("notices_again", [[
    check(dev ~= nil, "the game was started with --dev-harness")
    roadWaitFor("the title", 6000, function() return getEvent() == "Title" end, 20)
    wait(60)
    input("PAD_START", 3, 2)
    roadWaitFor("the main menu", 3000, function() return getEvent() == "MainMenu" end)
    roadMenuReady(0)
    checkEq(getValueInt("updateinfo.seen") % 2, 1, "kind 0 was seen at the last start")
    check(dev.showUpdateInfo(0, 1))
    wait(30)
    checkEq(getValueInt("updateinfo.state"), 0, "a first-time page already seen is not shown")
]])

registerSuite("text_and_notices", { "title_to_menu", "text_entry", "notices" })
registerSuite("text_and_notices_again", { "notices_again" })
