-- Drives one step of the Ardour host run (ardour.py) on the dummy backend. The environment names the step, the session
-- and the edits ("port=value,port=value", normalised values); each step prints "value PORT VALUE" for every parameter
-- as Ardour shows it, and writes its milestones into the same log as the preloaded SessionDirtyLog.
local step = os.getenv("VIRELA_STEP")
local folder = os.getenv("VIRELA_SESSION")
local name = "project"
local settleMicroseconds = 300000 -- many buffers, for what the engine should have taken in

local function note(milestone)
    local log = assert(io.open(os.getenv("VIRELA_DIRTY_LOG"), "a"))
    log:write(milestone .. "\n")
    log:close()
end

local function instrument(session)
    return session:route_by_name("synth"):nth_plugin(0):to_insert()
end

local function edit(insert)
    for port, value in string.gmatch(os.getenv("VIRELA_EDITS") or "", "(%d+)=([%d.]+)") do
        assert(ARDOUR.LuaAPI.set_plugin_insert_param(insert, tonumber(port), tonumber(value)), "no port " .. port)
    end
end

local function show(insert)
    local plugin = insert:plugin(0)
    for index = 0, plugin:parameter_count() - 1 do
        local port = plugin:nth_parameter(index, true)
        print(string.format("value %d %.9g", port, ARDOUR.LuaAPI.get_plugin_insert_param(insert, port, false)))
    end
end

local function save(session)
    assert(session:save_state("", false, false, false, false, false) == 0, "the session was not saved")
end

AudioEngine:set_backend("None (Dummy)", "", "")
assert(AudioEngine:start(false) == 0, "the dummy backend did not start")

if step == "create" then
    local session = assert(create_session(folder, name, 48000), "no session")
    local midi, audio = ARDOUR.DataType("midi"), ARDOUR.DataType("audio")
    local track = session:new_midi_track(ARDOUR.ChanCount(midi, 1), ARDOUR.ChanCount(audio, 2), true,
        ARDOUR.PluginInfo(), nil, nil, 1, "synth", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true,
        false):front()
    local plugin = ARDOUR.LuaAPI.new_plugin(session, "Virela", ARDOUR.PluginType.VST3, "")
    assert(not plugin:isnil(), "Ardour does not know the instrument")
    assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "the instrument was not added")
    edit(plugin:to_insert())
    ARDOUR.LuaAPI.usleep(settleMicroseconds)
    show(plugin:to_insert())
    save(session)
else
    local session = assert(load_session(folder, name), "the session did not open")
    note("opened")
    local insert = instrument(session)
    if step == "reopen" then
        -- Whatever the instrument tells the host after its load reaches the session within this time.
        ARDOUR.LuaAPI.usleep(4 * settleMicroseconds)
        note("settled")
        show(insert)
        edit(insert) -- a change of the host's own, which must show in the log
        ARDOUR.LuaAPI.usleep(settleMicroseconds)
        note("edited")
    elseif step == "quick" then
        edit(insert)
        save(session) -- at once, before the engine has run a buffer
        show(insert)
    else
        show(insert)
    end
end
close_session()
