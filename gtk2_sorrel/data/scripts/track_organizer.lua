sorrel {
	type = "EditorAction",
	name = "Track Organizer",
	author = "MartenZeta",
	description = [[Lists every track and bus with its name, its place among them and whether it is active; what is changed in the list is given to them once the list is confirmed.]],
}

function factory () return function ()
	local routes = {}
	for _, r in ipairs (Session:get_routes ()) do
		if not r:is_master () and not r:is_monitor () then
			table.insert (routes, r)
		end
	end
	if #routes == 0 then return end
	table.sort (routes, function (a, b) return a:presentation_order () < b:presentation_order () end)

	local fields = {}
	for i, r in ipairs (routes) do
		table.insert (fields, { type = "heading", title = r:name () })
		table.insert (fields, { type = "entry", key = "name" .. i, title = "Name", default = r:name () })
		table.insert (fields, { type = "number", key = "place" .. i, title = "Place", min = 1, max = #routes, step = 1, default = i })
		table.insert (fields, { type = "checkbox", key = "active" .. i, title = "Active", default = r:active () })
	end
	local rv = LuaDialog.Dialog ("Track Organizer", fields):run ()
	if not rv then return end

	-- the places the routes hold now, handed out again in the new order
	local slots = {}
	local wanted = {}
	for i, r in ipairs (routes) do
		local place = math.floor (rv["place" .. i])
		-- one moved onto another's place goes past it, up or down
		local key = place
		if place > i then key = place + 0.5 elseif place < i then key = place - 0.5 end
		table.insert (slots, r:presentation_order ())
		table.insert (wanted, { route = r, key = key, was = i })
	end
	table.sort (wanted, function (a, b)
		if a.key ~= b.key then return a.key < b.key end
		return a.was < b.was
	end)
	for k, w in ipairs (wanted) do
		w.route:set_presentation_order (slots[k])
	end

	for i, r in ipairs (routes) do
		local name = rv["name" .. i]:match ("^%s*(.-)%s*$")
		if name ~= "" and name ~= r:name () then
			r:set_name (name)
		end
		if rv["active" .. i] ~= r:active () then
			r:set_active (rv["active" .. i])
		end
	end
end end
