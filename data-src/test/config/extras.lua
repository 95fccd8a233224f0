-- The benchmark and the manual, as a player reaches them from a fresh home, paced and drawn
-- offscreen (the benchmark measures the machine's frames):
--   xkvviird --window --dev-harness -runsuite extras
-- Each wait has a frame cap and a wall-clock bound, so a stall fails the run instead of holding it.

function extrasWaitFor(what, cap, cond, every)
    every = every or 1
    local frames = 0
    local deadline = os.time() + math.max(20, math.ceil(cap / 30))
    while not cond() do
        if frames >= cap and os.time() >= deadline then
            check(false, "timed out waiting for " .. what)
            error("extras: no " .. what .. " within " .. cap .. " frames")
        end
        wait(every - 1)
        frames = frames + every
    end
    log("extras: " .. what .. " after " .. frames .. " frames")
end

function extrasPress(name)
    input(name, 2, 4)
end

-- The main menu's top list, open and taking input.
function extrasTopList()
    extrasWaitFor("the main menu's top list", 900, function()
        return getEvent() == "MainMenu" and getValueInt("menu.list") == 0
    end)
    wait(20)
end

-- From the top of the top list down to an entry (the list does not wrap).
function extrasChooseTop(downs)
    extrasTopList()
    for _ = 1, 9 do extrasPress("PAD_LSTICK_UP") end
    for _ = 1, downs do extrasPress("PAD_LSTICK_DOWN") end
    extrasPress("PAD_A_CROSS")
end

-- A screenshot of the next frame drawn, kept where the game runs.
function extrasShot(file)
    local ok, why = dev.screenshot(file)
    check(ok, "screenshot " .. file .. ": " .. tostring(why))
    wait(3)
end

-- The rendering thread writes a picture when it presents that frame, which on a loaded machine
-- came later than three updates: the file is waited for frame by frame, up to 30 s of wall-clock
-- time.
function extrasShotWritten(file)
    local deadline = os.time() + 30
    while true do
        local f = io.open(file, "rb")
        if f then
            f:close()
            return true
        end
        if os.time() >= deadline then return false end
        wait(1)
    end
end

registerTest("extras_to_menu", [[
    extrasWaitFor("the title", 6000, function() return getEvent() == "Title" end, 20)
    wait(60)
    input("PAD_START", 3, 2)
    extrasWaitFor("the question to create the save data", 900,
                  function() return getValueString("dialog") == "ID_DLG_0002" end)
    input("PAD_LSTICK_UP", 2, 2)
    input("PAD_A_CROSS", 2, 2)
    extrasWaitFor("the main menu", 3000, function() return getEvent() == "MainMenu" end)
]])

-- Network on a machine never measured: the warning leads to the benchmark, which runs its
-- computer battle, shows its result and stores the rank and speed; network then goes on without
-- the warning.
registerTest("extras_benchmark", [[
    extrasChooseTop(2)
    extrasWaitFor("the benchmark warning", 600,
                  function() return getValueString("dialog") == "ID_DLG_WARNBENCH2" end)
    extrasPress("PAD_A_CROSS")
    extrasWaitFor("the benchmark", 900, function() return getEvent() == "Benchmark" end)
    extrasWaitFor("its measuring", 6000, function() return getValueInt("bench.step") == 1 end)
    extrasWaitFor("its result screen", 3000, function() return getValueInt("bench.step") == 3 end)
    local rank = getValueString("bench.rank")
    check(rank == "A" or rank == "B" or rank == "C" or rank == "D" or rank == "E",
          "a rank letter: " .. rank)
    checkGe(getValueFloat("bench.average"), 1.0, "an average rate")
    log("extras: rank " .. rank .. ", average " .. getValueFloat("bench.average"))
    extrasShot("bench_result.png")
    extrasPress("PAD_A_CROSS")
    extrasWaitFor("the main menu again", 900, function() return getEvent() == "MainMenu" end)
]])

-- The manual: the chapter menu, a chapter's page, R1 to the next page, decide to zoom, a held
-- direction pans, decide back, cancel twice to the main menu.
registerTest("extras_manual", [[
    extrasChooseTop(7)
    extrasWaitFor("the manual", 900, function() return getEvent() == "Manual" end)
    extrasWaitFor("its pages", 600, function() return getValueInt("manual.page") >= 0 end)
    wait(30)
    extrasShot("manual_menu.png")
    extrasPress("PAD_A_CROSS")
    wait(20)
    local page = getValueInt("manual.page")
    checkEq(page, 0, "the first chapter opens on the cover")
    extrasShot("manual_page.png")
    extrasPress("PAD_RIGHT_BUMPER")
    checkEq(getValueInt("manual.page"), page + 1, "R1 turns the page")
    extrasPress("PAD_A_CROSS")
    checkEq(getValueInt("manual.view"), 1, "decide zooms in")
    wait(10)
    extrasShot("manual_zoom.png")
    input("PAD_LSTICK_RIGHT", 30, 2)
    extrasShot("manual_pan.png")
    extrasShotWritten("manual_zoom.png")
    extrasShotWritten("manual_pan.png")
    local a, b = io.open("manual_zoom.png", "rb"), io.open("manual_pan.png", "rb")
    check(a ~= nil and b ~= nil, "both zoomed pictures were written")
    if a and b then
        check(a:read("*a") ~= b:read("*a"), "the held direction moved the page")
        a:close()
        b:close()
    end
    extrasPress("PAD_A_CROSS")
    checkEq(getValueInt("manual.view"), 0, "decide zooms out")
    extrasPress("PAD_B_CIRCLE")
    wait(20)
    extrasPress("PAD_B_CIRCLE")
    extrasWaitFor("the main menu after the manual", 900,
                  function() return getEvent() == "MainMenu" end)
]])

registerTest("extras_network_measured", [[
    extrasChooseTop(2)
    local warned = false
    for _ = 1, 60 do
        if getValueString("dialog") == "ID_DLG_WARNBENCH2" then warned = true end
        wait(0)
    end
    check(not warned, "no benchmark warning on a measured machine")
]])

-- The next start on the same home: config.ini kept the measured rank and speed, and network
-- does not warn.
registerTest("extras_next_start", [[
    local path = os.getenv("HOME") .. "/Documents/TARSIL/XKOVRAIVII/config.ini"
    local file = io.open(path, "r")
    check(file ~= nil, "config.ini was written at the first start's end: " .. path)
    local text = file and file:read("*a") or ""
    if file then file:close() end
    local rank = text:match("SystemRank%s*=%s*(%u)")
    local speed = tonumber(text:match("SystemSpeed%s*=%s*([%d%.]+)") or "")
    check(rank ~= nil, "config.ini holds SYSTEM/SystemRank")
    check(speed ~= nil and speed >= 1, "config.ini holds SYSTEM/SystemSpeed of at least 1")
    log("extras: config.ini keeps rank " .. tostring(rank) .. ", speed " .. tostring(speed))
    extrasWaitFor("the title", 6000, function() return getEvent() == "Title" end, 20)
    wait(60)
    input("PAD_START", 3, 2)
    extrasWaitFor("the main menu", 3000, function() return getEvent() == "MainMenu" end)
]])

registerSuite("extras_again", { "extras_next_start", "extras_network_measured" })

registerSuite("extras", { "extras_to_menu", "extras_benchmark", "extras_manual",
                          "extras_network_measured" })
