// Writes the player's window icon: a white "Z" on a teal rounded square, 32x32, as a 32-bit ICO.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int Size = 32;

struct Rgba { uint8_t R, G, B, A; };

Rgba PixelAt(int x, int y) // y from the top
{
	const float cx = x + 0.5f, cy = y + 0.5f;
	// Rounded square with a 6-pixel corner radius.
	const float r = 6.0f;
	const float qx = std::fmax(std::fabs(cx - Size / 2.0f) - (Size / 2.0f - r), 0.0f);
	const float qy = std::fmax(std::fabs(cy - Size / 2.0f) - (Size / 2.0f - r), 0.0f);
	if (qx * qx + qy * qy > r * r)
		return { 0, 0, 0, 0 };

	const bool topBar = y >= 6 && y < 10 && x >= 7 && x < 25;
	const bool bottomBar = y >= 22 && y < 26 && x >= 7 && x < 25;
	// Diagonal from the top bar's right end to the bottom bar's left end.
	const float t = (cy - 10.0f) / 12.0f;
	const float diagonalX = 25.0f - t * 18.0f;
	const bool diagonal = y >= 10 && y < 22 && std::fabs(cx - diagonalX) < 2.5f;
	if (topBar || bottomBar || diagonal)
		return { 255, 255, 255, 255 };
	// A lighter band along the top edge, so that the icon's orientation shows.
	if (y < 3)
		return { 64, 200, 190, 255 };
	return { 20, 130, 125, 255 };
}

void Put16(std::vector<uint8_t>& out, uint16_t v) { out.push_back(v & 0xff); out.push_back(v >> 8); }
void Put32(std::vector<uint8_t>& out, uint32_t v) { for (int i = 0; i < 4; i++) out.push_back((v >> (8 * i)) & 0xff); }

}

int main(int argc, char** argv)
{
	if (argc != 2)
	{
		std::fprintf(stderr, "usage: %s <output.ico>\n", argv[0]);
		return 2;
	}

	const uint32_t maskRowBytes = 4; // 32 bits, already a multiple of 4 bytes
	const uint32_t imageBytes = 40 + Size * Size * 4 + Size * maskRowBytes;
	std::vector<uint8_t> ico;
	Put16(ico, 0); Put16(ico, 1); Put16(ico, 1);              // reserved, icon, one image
	ico.push_back(Size); ico.push_back(Size); ico.push_back(0); ico.push_back(0);
	Put16(ico, 1); Put16(ico, 32); Put32(ico, imageBytes); Put32(ico, 6 + 16);

	Put32(ico, 40); Put32(ico, Size); Put32(ico, Size * 2);    // height covers colour and mask
	Put16(ico, 1); Put16(ico, 32); Put32(ico, 0); Put32(ico, Size * Size * 4);
	Put32(ico, 0); Put32(ico, 0); Put32(ico, 0); Put32(ico, 0);
	for (int y = Size - 1; y >= 0; y--) // bitmap rows are stored bottom-up, as BGRA
		for (int x = 0; x < Size; x++)
		{
			const Rgba p = PixelAt(x, y);
			ico.push_back(p.B); ico.push_back(p.G); ico.push_back(p.R); ico.push_back(p.A);
		}
	for (int y = Size - 1; y >= 0; y--)
		for (uint32_t byte = 0; byte < maskRowBytes; byte++)
		{
			uint8_t bits = 0;
			for (int bit = 0; bit < 8; bit++)
				if (PixelAt(static_cast<int>(byte) * 8 + bit, y).A == 0)
					bits |= 0x80 >> bit;
			ico.push_back(bits);
		}

	FILE* file = std::fopen(argv[1], "wb");
	if (!file)
	{
		std::perror(argv[1]);
		return 1;
	}
	const bool written = std::fwrite(ico.data(), 1, ico.size(), file) == ico.size();
	return std::fclose(file) == 0 && written ? 0 : 1;
}
