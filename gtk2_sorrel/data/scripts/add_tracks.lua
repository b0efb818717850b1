sorrel {
	type = "EditorAction",
	name = "Add Tracks...",
	author = "MartenZeta",
	description = [[Asks how many audio tracks to add, what to call them and whether they take a mono or a stereo input, then adds them one after the other as "Name 1", "Name 2" and so on. Cancel in the progress window stops after the track being added.]],
}

function factory () return function ()
	local rv = LuaDialog.Dialog ("Add Tracks", {
		{ type = "heading", title = "New audio tracks" },
		{ type = "number", key = "count", title = "How many", min = 1, max = 64, step = 1, default = 4 },
		{ type = "entry", key = "name", title = "Name", default = "Audio" },
		{ type = "radio", key = "inputs", title = "Input", values = { Mono = 1, Stereo = 2 }, default = "Mono" },
	}):run ()
	if not rv then return end

	local name = rv["name"]
	if name == "" then name = "Audio" end
	local count = math.floor (rv["count"])
	local pw = LuaDialog.ProgressWindow ("Add Tracks", true)
	for i = 1, count do
		if pw:progress ((i - 1) / count, string.format ("Track %d of %d", i, count)) then break end
		Session:new_audio_track (rv["inputs"], 2, 1, name .. " " .. i)
	end
	pw:done ()
end end
