/* string_compose with a fuzzed format and arguments, checked against a
   plain reading of the placeholder rules for text arguments, and run with
   mixed argument types for crashes. */

#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include <kiln/compose.h>

namespace {

/* the rules written out once more, independently of the composition */
std::string
reference (std::string const& fmt, std::vector<std::string> const& args)
{
	std::string out;
	size_t i = 0;
	while (i < fmt.size ()) {
		if (fmt[i] != '%' || i + 1 == fmt.size ()) {
			out += fmt[i++];
		} else if (fmt[i + 1] == '%') {
			out += '%';
			i += 2;
		} else if (fmt[i + 1] >= '0' && fmt[i + 1] <= '9') {
			size_t j = i + 1;
			uint64_t n = 0;
			while (j < fmt.size () && fmt[j] >= '0' && fmt[j] <= '9') {
				n = n * 10 + (fmt[j] - '0');
				if (n > 1000000) {
					n = 1000000;
				}
				++j;
			}
			if (n >= 1 && n <= args.size ()) {
				out += args[n - 1];
			}
			i = j;
		} else {
			out += fmt[i++];
		}
	}
	return out;
}

} // anonymous namespace

extern "C" int
LLVMFuzzerTestOneInput (uint8_t const* data, size_t size)
{
	FuzzedDataProvider fdp (data, size);
	std::string const fmt = fdp.ConsumeRandomLengthString (256);
	std::vector<std::string> args;
	for (int n = 0; n < 5; ++n) {
		args.push_back (fdp.ConsumeRandomLengthString (32));
	}

	std::string const got = string_compose (fmt, args[0], args[1], args[2], args[3], args[4]);
	if (got != reference (fmt, args)) {
		abort ();
	}

	/* mixed types through the stream, with manipulators in between */
	int const i = fdp.ConsumeIntegral<int> ();
	double const d = fdp.ConsumeFloatingPoint<double> ();
	char const c = fdp.ConsumeIntegral<char> ();
	std::string mixed = string_compose (fmt, i, std::setprecision (fdp.ConsumeIntegralInRange<int> (0, 40)), d, c,
					    args[0].c_str ());
	(void) mixed;
	return 0;
}
