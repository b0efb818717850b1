sorrel {
	type = "EditorAction",
	name = "Number Markers",
	author = "MartenZeta",
	description = [[Renames every marker after its place on the timeline: "Mark 1", "Mark 2" and so on, from the session's start. Ranges and the session range keep their names. One undo step.]],
}

function factory () return function ()
	local marks = {}
	for _, l in ipairs (Session:locations ():list ()) do
		if l:is_mark () then marks[#marks + 1] = l end
	end
	table.sort (marks, function (a, b) return a:start () < b:start () end)
	for i, l in ipairs (marks) do
		l:set_name ("Mark " .. i)
	end
end end
