/* ExportFormatBase: the enumerations that describe an export format
 * (file type, format id, sample format, dithering, sample-rate conversion
 * quality) and their names in the enum registry, and the selectable item
 * that the format manager's lists are made of.
 *
 * Plain values, usable from any thread. register_export_enums() fills the
 * registry once (allocates, takes the registry's lock); call it from a
 * non-audio thread. A SelectableCompatible belongs to one thread at a time
 * (the one editing a format) and emits its signals in it. */
#pragma once

#include <string>

#include "kiln/signals.h"

namespace SORREL {

class ExportFormatBase
{
public:
	enum Type { T_None = 0, T_Sndfile };

	enum FormatId { F_None = 0, F_WAV, F_AIFF, F_FLAC, F_Ogg, F_MP3 };

	/* The numeric values are libsndfile's subtype codes, so a format can be
	 * handed to libsndfile as it is. */
	enum SampleFormat {
		SF_None = 0,
		SF_8 = 1,
		SF_16 = 2,
		SF_24 = 3,
		SF_32 = 4,
		SF_U8 = 5,
		SF_Float = 6,
		SF_Double = 7
	};

	enum DitherType { D_None = 0, D_Rect, D_Tri, D_Shaped };

	enum SRCQuality { SRC_SincBest = 0, SRC_SincMedium, SRC_SincFast, SRC_ZeroOrderHold, SRC_Linear };

	/* One entry of a list a format is chosen from: a name, whether it is
	 * chosen and whether it fits the other choices. A flag's signal fires
	 * only when the flag changes. */
	class SelectableCompatible
	{
	public:
		SelectableCompatible () = default;
		virtual ~SelectableCompatible () = default;

		std::string const& name () const { return _name; }
		bool selected () const { return _selected; }
		bool compatible () const { return _compatible; }

		void set_selected (bool yn)
		{
			if (_selected != yn) {
				_selected = yn;
				SelectedFlagChanged (yn);
			}
		}
		void set_compatible (bool yn)
		{
			if (_compatible != yn) {
				_compatible = yn;
				CompatibleFlagChanged (yn);
			}
		}

		Kiln::Signal1<void, bool> SelectedFlagChanged;
		Kiln::Signal1<void, bool> CompatibleFlagChanged;

	protected:
		void set_name (std::string const& n) { _name = n; }

	private:
		SelectableCompatible (SelectableCompatible const&) = delete;
		std::string _name;
		bool _selected = false;
		bool _compatible = true;
	};

	/* Registers the enumerations above with the support library's enum
	 * registry under their type names; later calls do nothing. */
	static void register_export_enums ();
};

} // namespace SORREL
