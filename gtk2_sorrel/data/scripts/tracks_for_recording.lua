sorrel {
	type = "SessionInit",
	name = "Tracks for Recording",
	author = "MartenZeta",
	master_bus = 2,
	description = [[Sets a new session up for recording a band: eight mono tracks named "In 1" to "In 8", and a marker at the start.]],
}

function factory () return function ()
	for i = 1, 8 do
		Session:new_audio_track (1, 2, 1, "In " .. i)
	end
	Session:locations ():add_mark (Session, 0, "Start")
end end
