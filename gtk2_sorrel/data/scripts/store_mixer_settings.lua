sorrel {
	type = "EditorAction",
	name = "Store Mixer Settings",
	author = "MartenZeta",
	description = [[Keeps the value of every control of every track and bus in the session folder's "mixer_settings.txt", for "Recall Mixer Settings" to bring back.]],
}

function factory () return function ()
	local file = Session:path () .. "/mixer_settings.txt"
	local temp = file .. ".tmp"
	local f = assert (io.open (temp, "w"))
	for _, route in ipairs (Session:get_routes ()) do
		-- one line per control: route, position among its controls, control, value
		if not route:name ():find ("[\t\n]") then
			for i, control in ipairs (route:all_controls ()) do
				f:write (string.format ("%s\t%d\t%s\t%.17g\n", route:name (), i, control:name (), control:get_value ()))
			end
		end
	end
	assert (f:close ())
	assert (os.rename (temp, file))
end end
