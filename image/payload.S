/* The payload stream, as plain bytes. pack.sh puts the file in place. */

	.section .payload, "a"
	.incbin	"stream.lzma"
