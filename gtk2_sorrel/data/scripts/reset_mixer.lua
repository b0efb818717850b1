sorrel {
	type = "EditorAction",
	name = "Reset Mixer",
	author = "MartenZeta",
	description = [[Puts every control of every track and bus back to its default: faders, pans, sends and the strip's processors.]],
}

function factory () return function ()
	for _, route in ipairs (Session:get_routes ()) do
		for _, control in ipairs (route:all_controls ()) do
			-- the panner's layout follows the route's channels: no setting
			if control:writable () and control:name () ~= "stereo" then
				control:set_value (control:normal ())
			end
		end
	end
end end
