sorrel {
	type = "EditorAction",
	name = "Mixer Screenshot",
	author = "MartenZeta",
	description = [[Saves a picture of the mixer's strips as a PNG file, by default "mixer.png" in the session folder.]],
}

function factory () return function ()
	local rv = LuaDialog.Dialog ("Save Mixer Screenshot", {
		{ type = "createfile", key = "file", title = "", path = Session:path () .. "/mixer.png" },
	}):run ()
	if not rv or rv["file"] == "" then return end
	local file = rv["file"]
	if not file:lower ():find ("%.png$") then file = file .. ".png" end
	SorrelUI.mixer_screenshot (file)
end end
