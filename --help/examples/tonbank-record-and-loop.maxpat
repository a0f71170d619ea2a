{
	"patcher" : {
		"fileversion" : 1,
		"rect" : [ 100.0, 100.0, 720, 520 ],
		"boxes" : [
			{
				"box" : {
					"id" : "obj-1",
					"maxclass" : "comment",
					"text" : "Record and loop: record a phrase from the input, then loop exactly what was recorded, with a crossfade at the seam.",
					"numinlets" : 1,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 10, 10, 640, 40 ]
				}
			},
			{
				"box" : {
					"id" : "obj-2",
					"maxclass" : "comment",
					"text" : "1. Turn audio on: click the loudspeaker.",
					"numinlets" : 1,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 10, 60, 300, 20 ]
				}
			},
			{
				"box" : {
					"id" : "obj-3",
					"maxclass" : "ezdac~",
					"text" : "",
					"numinlets" : 2,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 320, 50, 45, 45 ]
				}
			},
			{
				"box" : {
					"id" : "obj-4",
					"maxclass" : "newobj",
					"text" : "buffer~ tonbank-loop 10000 1",
					"numinlets" : 1,
					"numoutlets" : 2,
					"outlettype" : [ "float", "bang" ],
					"patching_rect" : [ 10, 100, 210, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-5",
					"maxclass" : "newobj",
					"text" : "adc~ 1",
					"numinlets" : 1,
					"numoutlets" : 1,
					"outlettype" : [ "signal" ],
					"patching_rect" : [ 10, 135, 60, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-6",
					"maxclass" : "newobj",
					"text" : "tbcapture~ 1 tonbank-loop @append 0",
					"numinlets" : 4,
					"numoutlets" : 5,
					"outlettype" : [ "signal", "float", "float", "bang", "" ],
					"patching_rect" : [ 10, 250, 259, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-7",
					"maxclass" : "message",
					"text" : "start",
					"numinlets" : 2,
					"numoutlets" : 1,
					"outlettype" : [ "" ],
					"patching_rect" : [ 90, 135, 49, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-8",
					"maxclass" : "comment",
					"text" : "2. Record: start, then play or sing a phrase (up to 10 s).",
					"numinlets" : 1,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 260, 135, 420, 20 ]
				}
			},
			{
				"box" : {
					"id" : "obj-9",
					"maxclass" : "message",
					"text" : "stop, getpos",
					"numinlets" : 2,
					"numoutlets" : 1,
					"outlettype" : [ "" ],
					"patching_rect" : [ 90, 165, 98, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-10",
					"maxclass" : "comment",
					"text" : "3. Stop: where recording stopped becomes the loop's end.",
					"numinlets" : 1,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 260, 165, 420, 20 ]
				}
			},
			{
				"box" : {
					"id" : "obj-11",
					"maxclass" : "newobj",
					"text" : "route pos",
					"numinlets" : 2,
					"numoutlets" : 2,
					"outlettype" : [ "", "" ],
					"patching_rect" : [ 10, 290, 77, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-12",
					"maxclass" : "message",
					"text" : "getpos",
					"numinlets" : 2,
					"numoutlets" : 1,
					"outlettype" : [ "" ],
					"patching_rect" : [ 200, 290, 56, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-13",
					"maxclass" : "comment",
					"text" : "The recording position, when asked, is the loop's end; the recorded range's start is its start.",
					"numinlets" : 1,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 270, 290, 420, 40 ]
				}
			},
			{
				"box" : {
					"id" : "obj-14",
					"maxclass" : "newobj",
					"text" : "sig~ 1",
					"numinlets" : 1,
					"numoutlets" : 1,
					"outlettype" : [ "signal" ],
					"patching_rect" : [ 10, 330, 60, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-15",
					"maxclass" : "newobj",
					"text" : "tblooper~ 1 tonbank-loop @xfade 3 @xzone 50",
					"numinlets" : 3,
					"numoutlets" : 6,
					"outlettype" : [ "signal", "signal", "float", "float", "bang", "" ],
					"patching_rect" : [ 10, 400, 315, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-16",
					"maxclass" : "message",
					"text" : "start",
					"numinlets" : 2,
					"numoutlets" : 1,
					"outlettype" : [ "" ],
					"patching_rect" : [ 90, 330, 49, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-17",
					"maxclass" : "comment",
					"text" : "4. Loop what was recorded: xfade 3 puts a 50 ms crossfade inside the recorded range, the phrase's end fading into its start; this gives a crossfade zone.",
					"numinlets" : 1,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 260, 330, 420, 60 ]
				}
			},
			{
				"box" : {
					"id" : "obj-18",
					"maxclass" : "message",
					"text" : "stop",
					"numinlets" : 2,
					"numoutlets" : 1,
					"outlettype" : [ "" ],
					"patching_rect" : [ 90, 360, 42, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-19",
					"maxclass" : "comment",
					"text" : "Stop the loop; record again from step 2.",
					"numinlets" : 1,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 260, 360, 420, 20 ]
				}
			},
			{
				"box" : {
					"id" : "obj-20",
					"maxclass" : "newobj",
					"text" : "*~ 0.5",
					"numinlets" : 2,
					"numoutlets" : 1,
					"outlettype" : [ "signal" ],
					"patching_rect" : [ 10, 440, 60, 22 ]
				}
			}
		],
		"lines" : [
			{
				"patchline" : {
					"source" : [ "obj-5", 0 ],
					"destination" : [ "obj-6", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-7", 0 ],
					"destination" : [ "obj-6", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-9", 0 ],
					"destination" : [ "obj-6", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-6", 4 ],
					"destination" : [ "obj-11", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-6", 3 ],
					"destination" : [ "obj-12", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-12", 0 ],
					"destination" : [ "obj-6", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-14", 0 ],
					"destination" : [ "obj-15", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-11", 0 ],
					"destination" : [ "obj-15", 2 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-6", 1 ],
					"destination" : [ "obj-15", 1 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-16", 0 ],
					"destination" : [ "obj-15", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-18", 0 ],
					"destination" : [ "obj-15", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-15", 0 ],
					"destination" : [ "obj-20", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-20", 0 ],
					"destination" : [ "obj-3", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-20", 0 ],
					"destination" : [ "obj-3", 1 ]
				}
			}
		]
	}
}
