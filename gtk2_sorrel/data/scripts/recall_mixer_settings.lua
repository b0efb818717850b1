sorrel {
	type = "EditorAction",
	name = "Recall Mixer Settings",
	author = "MartenZeta",
	description = [[Brings back the control values that "Store Mixer Settings" kept in the session folder. Tracks and busses that were not there then are left alone.]],
}

function factory () return function ()
	local f = io.open (Session:path () .. "/mixer_settings.txt", "r")
	if not f then
		print ("No mixer settings are stored for this session.")
		return
	end
	for line in f:lines () do
		local route_name, index, control_name, value = line:match ("^(.-)\t(%d+)\t(.-)\t(.+)$")
		local route = route_name and Session:route_by_name (route_name)
		if route then
			local control = route:all_controls ()[tonumber (index)]
			if control and control:name () == control_name and control:writable () and tonumber (value) then
				control:set_value (tonumber (value))
			end
		end
	end
	f:close ()
end end
