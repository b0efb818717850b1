/* PathProperties: what a plug-in whose settings include files (a sample
 * or an impulse response it is told the path of, rather than a control
 * value) adds to Plugin. A plug-in class with such settings also derives
 * from this; callers find it with a dynamic_cast of the plug-in. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kiln/signals.h"

namespace SORREL {

class PathProperties
{
public:
	struct Property {
		uint32_t key;
		std::string label;
		/* the plug-in's words on it, or empty */
		std::string doc;
		/* the property's name that stays from run to run, by which a
		 * session keeps its file; empty for one that is not kept */
		std::string id = std::string ();
	};

	virtual ~PathProperties () {}

	/* in key order */
	virtual std::vector<Property> path_properties () const = 0;
	/* hands the plug-in a file for the property; false for a key it has
	 * not, or a file it refuses (said in an error). GUI thread. */
	virtual bool set_path_property (uint32_t key, std::string const& path) = 0;
	/* PathPropertyChanged for every property with its current file */
	virtual void announce_path_properties () = 0;
	/* the property's current file, or empty; GUI thread */
	virtual std::string path_property (uint32_t /*key*/) const { return std::string (); }
	/* PathPropertyChanged for the files the plug-in reported since the
	 * last call, for a plug-in that reports from its run; GUI thread */
	virtual void take_path_changes () {}

	/* the plug-in's file for a property (key, path); any thread */
	Kiln::Signal2<void, uint32_t, std::string> PathPropertyChanged;
};

} // namespace SORREL
