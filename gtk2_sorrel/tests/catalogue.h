/* A message catalogue of the GUI's text domain, written for one test: one
 * entry with two plural forms, in force while the object lives. */
#pragma once

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <glib.h>
#include <glib/gstdio.h>
#include <libintl.h>

#include "config/i18n.h"

/* Writes a temporary catalogue and points gettext at it through process-wide state: the locale,
   LANGUAGE and the domain's binding. The constructor does all of this, so a test checks ok()
   before it relies on translations. The destructor puts the old locale back, clears LANGUAGE and
   removes the files. */
class PluralCatalogue
{
public:
	PluralCatalogue (std::string const& one, std::string const& many, std::string const& one_tr,
			 std::string const& many_tr)
	{
		gchar* d = g_dir_make_tmp ("catalogue-XXXXXX", 0);
		if (!d) {
			return;
		}
		_dir = d;
		g_free (d);
		/* gettext looks under the bound folder for language/LC_MESSAGES/domain.mo, so "xx" here
		   must match LANGUAGE below. */
		_messages = _dir + "/xx/LC_MESSAGES";
		g_mkdir_with_parents (_messages.c_str (), 0700);
		_mo = _messages + "/" GETTEXT_PACKAGE ".mo";
		write (_mo, one, many, one_tr, many_tr);
		/* Copied into a string, since the next setlocale may overwrite the buffer returned.
		   gettext ignores LANGUAGE in the plain "C" locale, hence the switch. */
		_old_locale = setlocale (LC_ALL, 0);
		_ok = setlocale (LC_ALL, "C.utf8") != 0;
		setenv ("LANGUAGE", "xx", 1);
		bindtextdomain (GETTEXT_PACKAGE, _dir.c_str ());
	}

	~PluralCatalogue ()
	{
		unsetenv ("LANGUAGE");
		if (!_old_locale.empty ()) {
			setlocale (LC_ALL, _old_locale.c_str ());
		}
		if (!_dir.empty ()) {
			/* g_rmdir removes only empty folders, so this works from the inside out. */
			g_remove (_mo.c_str ());
			g_rmdir (_messages.c_str ());
			g_rmdir ((_dir + "/xx").c_str ());
			g_rmdir (_dir.c_str ());
		}
	}

	/* false when the catalogue could not be put in force */
	bool ok () const { return _ok && !_dir.empty (); }

	/* as msgfmt writes it, without a hash table */
	static void write (std::string const& path, std::string const& one, std::string const& many,
			   std::string const& one_tr, std::string const& many_tr)
	{
		std::string const header =
			"Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=2; plural=(n != 1);\n";
		/* Ids must be in ascending order for gettext's binary search; the empty one, whose
		   translation is the header, sorts first. */
		std::string const ids[2] = { std::string (), one + '\0' + many };
		std::string const strs[2] = { header, one_tr + '\0' + many_tr };
		uint32_t const n = 2;
		/* Strings start after seven header words and two tables of n pairs: 28 + 32 = 60. */
		uint32_t at = 28 + 16 * n;
		std::vector<uint32_t> words = { 0x950412de, 0, n, 28, 28 + 8 * n, 0, 0 };
		std::string text;
		std::vector<uint32_t> otab, ttab;
		for (auto const& id : ids) {
			/* The length leaves out the closing NUL but counts the one between plural forms: "cat"
			   and "cats" give 8, at offset 61. */
			otab.push_back (id.size ());
			otab.push_back (at + text.size ());
			text += id + '\0';
		}
		for (auto const& str : strs) {
			ttab.push_back (str.size ());
			ttab.push_back (at + text.size ());
			text += str + '\0';
		}
		words.insert (words.end (), otab.begin (), otab.end ());
		words.insert (words.end (), ttab.begin (), ttab.end ());
		std::ofstream f (path, std::ios::binary);
		f.write (reinterpret_cast<char const*> (words.data ()), words.size () * 4);
		f << text;
	}

private:
	std::string _dir;
	std::string _messages;
	std::string _mo;
	std::string _old_locale;
	bool _ok = false;
};
